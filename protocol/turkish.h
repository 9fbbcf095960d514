#pragma once

#include <QChar>
#include <array>

namespace zerda {

// The Turkish letters the stock search folds, and the plain letters they become: each one the
// plain letter of its own case, the dotless ı and the dotted İ both I. The program folds what is
// typed into the search box with it and the server folds its search index with it, so both find
// the same items.
struct TurkishFold {
    char16_t letter;
    char16_t plain;
};
inline constexpr std::array<TurkishFold, 12> kTurkishFolds = {{{u'ğ', u'g'},
                                                               {u'ü', u'u'},
                                                               {u'ş', u's'},
                                                               {u'ö', u'o'},
                                                               {u'ç', u'c'},
                                                               {u'ı', u'I'},
                                                               {u'Ğ', u'G'},
                                                               {u'Ü', u'U'},
                                                               {u'Ş', u'S'},
                                                               {u'Ö', u'O'},
                                                               {u'Ç', u'C'},
                                                               {u'İ', u'I'}}};

// The letter folded; any other character as it is.
constexpr QChar foldTurkish(QChar c) {
    for (const TurkishFold& f : kTurkishFolds)
        if (c.unicode() == f.letter)
            return QChar(f.plain);
    return c;
}

}  // namespace zerda

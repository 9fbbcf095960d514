#pragma once

#include <QString>

namespace zerda {

// The remembered login: the name and "Beni hatırla" in "ayar.ini" (section kullanici, keys isim
// and hatırla, UTF-8); the password, only while "Beni hatırla" is ticked, in the desktop's secret
// store under the name, never in the file.
struct LoginSettings {
    QString isim;
    QString sifre;
    bool hatirla = true;
};

QString settingsFilePath();  // YerelKlasor + "ayar.ini"

// A missing key reads as the empty text; a missing or unreadable hatırla as true (true is a
// non-zero integer). The password comes from the secret store when "Beni hatırla" is ticked. A
// password an older program left in the file is moved into the store (when it is to be
// remembered) and taken out of the file. Returns false when there is no file.
bool AyarOku(const QString& path, LoginSettings& out);
// Writes the section, the keys in this order, and keeps the password in the secret store, or
// forgets it there when "Beni hatırla" is not ticked; raises Error when the file can't be
// written. A store that can't be reached keeps nothing: the password is then asked for again.
void AyarKaydet(const QString& path, const LoginSettings& settings);

}  // namespace zerda

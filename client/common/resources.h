#pragma once

#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QTimer;

namespace zerda {

// The program's pictures, drawn by the program itself so that they look alike: the stock states,
// yes and no, the picture mark, the tab and menu icons, the logo.
namespace Icons {
QIcon stockState(int durum);  // 0 Yok .. 5 Tedarik Sürecinde
QString stockStateName(int durum);
QIcon yes();
QIcon no();
QIcon picture();
// Tab icons by their index in the tab image list; the menu button's icon is menuButton().
QIcon tab(int index);
// The order states of the customer selection's buttons, one picture each: 1 in the basket,
// 2 taken, 3 approved, 4 seen, 5 partly prepared, 6 prepared, 7 shipped.
QIcon orderState(int code);
QIcon menuButton();
QIcon search();
QIcon clear();
QPixmap logo(const QSize& size);
}  // namespace Icons

// An animated busy indicator, turning while it is visible.
class TBusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit TBusyIndicator(const QString& objectName, QWidget* parent = nullptr);
    int frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* m_timer;
    int m_frame = 0;
};

// The program's one font family, with every Turkish letter and good hinting (DejaVu Sans, from
// the system's fonts), and its fixed-pitch companion.
QString programFontFamily();
QFont programFont(int pixels, bool bold = false);
QFont programFixedPitchFont(int pixels, bool bold = false);

// Makes the program's font the application's, for every window and the style sheet.
void registerProgramFonts();

// Applies a visual style of the program by name; when there is none of that name, shows an error
// naming it, keeps the default look and returns false.
bool applyVisualStyle(const QString& name);
QStringList visualStyles();

}  // namespace zerda

// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick for the game's start-up: a plain Qt window with the game window's widgets,
// fonts, pictures and icon at the same places, and none of the game behind them.
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

namespace {

// Each twip figure is divided by 15 to give pixels, so {1680, 120, 975, 375} becomes {112, 8, 65,
// 25}. Integer division would drop a remainder, but the figures used below are all multiples of
// 15.
QRect twips(int left, int top, int width, int height)
{
    return {left / 15, top / 15, width / 15, height / 15};
}

QLabel *label(const QString &text, const QRect &place, QWidget *parent)
{
    // The parent owns the label and deletes it, so callers may ignore the returned pointer.
    auto *label = new QLabel(text, parent);
    label->setGeometry(place);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QPushButton *button(const QString &text, const QRect &place, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setGeometry(place);
    button->setAutoDefault(false);
    return button;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    // Declared after app, so it is destroyed first: widgets must not outlive the QApplication. Its
    // children go with it.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Открыть лорк!"));
    QIcon icon;
    // Given several sizes, Qt can pick the nearest one instead of scaling a single picture.
    for (const int size : {32, 64, 128})
        icon.addFile(QStringLiteral(":/icons/lork-%1.png").arg(size));
    window.setWindowIcon(icon);
    app.setWindowIcon(icon);
    QFont captions;
    // The families are tried in order, and the first one installed is used.
    captions.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
                          QStringLiteral("Sans Serif")});
    // A size in pixels keeps the text in step with the fixed pixel geometry, whatever the screen's
    // dpi.
    captions.setPixelSize(11);
    // Children inherit this font unless they set their own, as the title does.
    window.setFont(captions);
    window.resize(309, 403);

    QLabel *title = label(QStringLiteral("ЛОРК"), twips(1680, 120, 975, 375), &window);
    QFont titleFont;
    titleFont.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"),
                           QStringLiteral("Liberation Sans")});
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    title->setFont(titleFont);

    auto *frame = new QFrame(&window);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    frame->setGeometry(twips(360, 720, 3855, 3735));

    // Kept because it takes the focus at the end.
    QPushButton *first = button(QStringLiteral("Обновить"), twips(3360, 4800, 975, 255), &window);
    button(QStringLiteral("Обратное"), twips(120, 4800, 975, 255), &window);
    button(QStringLiteral("Открыть"), twips(120, 5160, 975, 255), &window);

    label(QStringLiteral("Ваша попытка №"), twips(1320, 4800, 1335, 375), &window)
        ->setWordWrap(true);
    label(QStringLiteral("0"), twips(2760, 4800, 495, 255), &window);
    label(QStringLiteral("Все ручки — в одну сторону!"), twips(1920, 5280, 2655, 255), &window);

    const struct {
        const char *caption;
        int labelLeft;
        int labelWidth;
        int boxLeft;
    } levels[] = {
        {"Легко!", 120, 615, 840},
        {"Сложно", 1320, 615, 2040},
        {"Очень сложно", 2640, 1095, 3960},
    };
    // Outlives the loop, which leaves it at the last box made, so the third level is the one
    // checked afterwards.
    QCheckBox *box = nullptr;
    for (const auto &level : levels) {
        label(QString::fromUtf8(level.caption), twips(level.labelLeft, 5640, level.labelWidth, 255),
              &window);
        box = new QCheckBox(&window);
        box->setGeometry(twips(level.boxLeft, 5640, 255, 255));
    }
    box->setChecked(true);

    // Sixteen pictures in the frame, laid out and chosen as the lock first shows them.
    const QPixmap standing(QStringLiteral(":/pict/kol1.bmp"));
    const QPixmap lying(QStringLiteral(":/pict/kol2.bmp"));
    // Places are in twips from the frame's corner, not the window's: {600, 2880} is 40, 192 in the
    // frame and 64, 240 in the window.
    const struct {
        int left;
        int top;
        bool standing;
    } handles[] = {
        {600, 2880, false}, {600, 2160, false}, {600, 1440, true},  {600, 720, true},
        {1320, 720, false}, {2160, 720, false}, {3000, 720, true},  {1320, 1440, true},
        {1320, 2160, true}, {1320, 2880, false}, {2160, 1440, false}, {2160, 2160, true},
        {2160, 2880, false}, {3000, 1440, true}, {3000, 2160, false}, {3000, 2880, true},
    };
    for (const auto &handle : handles) {
        auto *picture = new QLabel(frame);
        picture->setFocusPolicy(Qt::NoFocus);
        picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        picture->setGeometry(twips(handle.left, handle.top, 435, 345));
        // The labels share the pixmap's data, so sixteen pictures need only two loads.
        picture->setPixmap(handle.standing ? standing : lying);
    }

    first->setFocus();
    // Children made before this call appear with the window; one added later would need its own
    // show().
    window.show();
    return app.exec();
}

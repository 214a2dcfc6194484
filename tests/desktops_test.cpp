// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The window on the desktops players have: every style in a table, under the fonts, the
// scale, the hinting and the platform theme that CTest sets for the run (see
// CMakeLists.txt). Checked by measuring the rendered window: captions whole on one line
// and legible, the lock's frame drawn, every tick inside its box, every handle pixel the
// same size, every control in its place. Each rendered window is written to the build
// folder as a PNG.
#include "form1.h"
#include "handleboard.h"
#include "handlelabel.h"
#include "support/testfolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <cmath>

using namespace lork;

namespace {

// What CTest set for this run.
QString condition(const char *name)
{
    return qEnvironmentVariable(name);
}

double luminance(QRgb colour)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour))
        + 0.0722 * channel(qBlue(colour));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A pixel counts as drawn when some channel differs by more than faint anti-aliasing does.
bool differs(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) > 24 || std::abs(qGreen(a) - qGreen(b)) > 24
        || std::abs(qBlue(a) - qBlue(b)) > 24;
}

// The widget as it shows on the screen, at the screen's pixel ratio, on the window's
// background.
QImage render(QWidget *widget)
{
    const qreal ratio = widget->devicePixelRatioF();
    QImage image((QSizeF(widget->size()) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(widget->palette().color(QPalette::Window));
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    image.setDevicePixelRatio(1);
    return image;
}

// The pixels where two renderings differ, as a bounding rectangle in device pixels.
QRect differenceBox(const QImage &a, const QImage &b)
{
    QRect box;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (differs(a.pixel(x, y), b.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

struct Ink {
    QRect box;            // in device pixels, in the control
    double contrast = 0;  // of its strongest pixel against what lies under it
};

// The caption's ink: where the control with its text differs from it without.
template<typename Control>
Ink inkOf(Control *control)
{
    const QString text = control->text();
    const QImage with = render(control);
    control->setText(QString());
    const QImage without = render(control);
    control->setText(text);
    Ink ink;
    ink.box = differenceBox(with, without);
    for (int y = ink.box.top(); y <= ink.box.bottom(); ++y) {
        for (int x = ink.box.left(); x <= ink.box.right(); ++x)
            ink.contrast = std::max(ink.contrast, contrast(with.pixel(x, y), without.pixel(x, y)));
    }
    return ink;
}

// The same caption in a control wide enough for any text: how wide its ink is when
// nothing cuts or wraps it.
template<typename Control>
int freeInkWidth(Control *control)
{
    Control wide(control->text(), control->parentWidget());
    wide.setFont(control->font());
    wide.setGeometry(0, 0, 400, control->height());
    return inkOf(&wide).box.width();
}

struct Place {
    const char *name;
    QRect twips;
};

// The window's definition, in twips.
const Place kPlaces[] = {
    {"Label1", {1680, 120, 975, 375}},   {"Frame1", {360, 720, 3855, 3735}},
    {"Command2", {120, 4800, 975, 255}}, {"Label2", {1320, 4800, 1335, 375}},
    {"ca", {2760, 4800, 495, 255}},      {"Command1", {3360, 4800, 975, 255}},
    {"Command3", {120, 5160, 975, 255}}, {"Label3", {1920, 5280, 2655, 255}},
    {"Label4", {120, 5640, 615, 255}},   {"ch1", {840, 5640, 255, 255}},
    {"Label5", {1320, 5640, 615, 255}},  {"ch2", {2040, 5640, 255, 255}},
    {"Label6", {2640, 5640, 1095, 255}}, {"ch3", {3960, 5640, 255, 255}},
};

} // namespace

class DesktopsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void window_data();
    void window();

private:
    void checkPlaces(Form1 &window);
    void checkCaptions(Form1 &window);
    void checkFrame(Form1 &window, const QImage &shot);
    void checkBoxes(Form1 &window);
    void checkHandles(Form1 &window, const QImage &shot);
    void note(const QString &line);

    QString m_fonts;
    QString m_scale;
    QFont::HintingPreference m_hinting = QFont::PreferDefaultHinting;
    QFile m_notes;
};

void DesktopsTest::initTestCase()
{
    m_fonts = condition("LORK_DESKTOP_FONTS");
    m_scale = condition("LORK_DESKTOP_SCALE");
    QVERIFY2(!m_fonts.isEmpty() && !m_scale.isEmpty(), "run through ctest, which sets the conditions");
    QVERIFY(QDir().mkpath(QStringLiteral(LORK_DESKTOP_SHOTS)));
    const QString theme = condition("LORK_DESKTOP_THEME");
    m_notes.setFileName(QStringLiteral(LORK_DESKTOP_SHOTS "/%1-%2%3.txt")
                            .arg(m_fonts, theme.isEmpty() ? QString() : theme + u'-', m_scale));
    QVERIFY(m_notes.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));

    // The hinting a player's platform would choose, where the run's own would not (see
    // CMakeLists.txt); the window's fonts take it from the application's.
    const QString hinting = condition("LORK_DESKTOP_HINTING");
    QVERIFY2(hinting.isEmpty() || hinting == QLatin1String("vertical"),
             qPrintable(QStringLiteral("unknown hinting: ") + hinting));
    if (!hinting.isEmpty()) {
        m_hinting = QFont::PreferVerticalHinting;
        QFont font = QApplication::font();
        font.setHintingPreference(m_hinting);
        QApplication::setFont(font);
    }
}

// Measured figures go to a text file beside the pictures and to the test's output.
void DesktopsTest::note(const QString &line)
{
    m_notes.write(line.toUtf8() + '\n');
    m_notes.flush();
    qInfo().noquote() << line;
}

void DesktopsTest::window_data()
{
    QTest::addColumn<QString>("style");
    if (condition("LORK_DESKTOP_THEME") == QLatin1String("gtk3")) {
        // The style and the palette come from the GTK theme.
        QTest::newRow("gtk-dark") << QString();
        return;
    }
    for (const char *style : {"Fusion", "Windows", "Adwaita", "Adwaita-Dark"})
        QTest::newRow(style) << QString::fromLatin1(style);
}

void DesktopsTest::window()
{
    QFETCH(QString, style);
    QString styleName = style;
    if (style.isEmpty()) {
        const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath)
            + QStringLiteral("/platformthemes/libqgtk3.so");
        if (!QFile::exists(plugin))
            QSKIP("the GTK platform theme is not installed (Debian package qt6-gtk-platformtheme)");
        // A GTK that found no display would have left the palette light.
        QVERIFY2(luminance(QApplication::palette().color(QPalette::Window).rgb()) < 0.1,
                 "the GTK theme gave no dark palette: is an X display there?");
        styleName = QStringLiteral("gtk-dark");
    } else {
        if (!QStyleFactory::keys().contains(style, Qt::CaseInsensitive))
            QSKIP(qPrintable(QStringLiteral("the %1 style is not installed (Debian package adwaita-qt6)").arg(style)));
        QApplication::setStyle(style);
        QApplication::setPalette(QApplication::style()->standardPalette());
    }

    TestFolder folder;
    Form1 window(folder.paths());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(window.devicePixelRatioF(), m_scale.toDouble() > 0 ? m_scale.toDouble() : 1.0);

    // The condition is real: the font the captions came out in is the one this run is for.
    const QString family = QFontInfo(window.font()).family();
    QCOMPARE(family, m_fonts == QLatin1String("dejavu") ? QStringLiteral("DejaVu Sans")
                                                        : QStringLiteral("Liberation Sans"));
    // Every control keeps the run's hinting.
    for (const QWidget *control : window.findChildren<QWidget *>())
        QCOMPARE(control->font().hintingPreference(), m_hinting);

    const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString name = QStringLiteral("%1-%2-%3").arg(m_fonts, styleName.toLower(), m_scale);
    QVERIFY(shot.save(QStringLiteral(LORK_DESKTOP_SHOTS "/%1.png").arg(name)));
    note(QStringLiteral("== %1: %2, %3 x %4 device pixels")
             .arg(name, family).arg(shot.width()).arg(shot.height()));

    checkPlaces(window);
    checkCaptions(window);
    checkFrame(window, shot);
    checkBoxes(window);
    checkHandles(window, shot);
}

void DesktopsTest::checkPlaces(Form1 &window)
{
    QCOMPARE(window.size(), QSize(309, 403));
    for (const Place &place : kPlaces) {
        const QRect &t = place.twips;
        QCOMPARE(window.findChild<QWidget *>(QLatin1String(place.name))->geometry(),
                 QRect(t.x() / 15, t.y() / 15, t.width() / 15, t.height() / 15));
    }
    for (int n = 1; n <= kHandleCount; ++n) {
        const GridPlace place = kGrid[n - 1];
        QCOMPARE(window.findChild<HandleLabel *>(QStringLiteral("a%1").arg(n))->geometry(),
                 QRect(place.left / 15, place.top / 15, 29, 23));
    }
}

// Every caption whole on one line: its ink as wide as where nothing can cut it, no taller
// than one line, clear of the control's edges (of a button's frame), and legible.
void DesktopsTest::checkCaptions(Form1 &window)
{
    const qreal ratio = window.devicePixelRatioF();
    const auto check = [&](QWidget *control, const QString &text, const QFont &font,
                           const Ink &ink, int freeWidth, int sideRoom) {
        const QString what = QStringLiteral("%1 \"%2\" at %3 px: ink %4..%5 x %6..%7 in %8 x %9, "
                                            "whole %10, contrast %11")
                                 .arg(control->objectName(), text)
                                 .arg(QFontInfo(font).pixelSize())
                                 .arg(ink.box.left()).arg(ink.box.right())
                                 .arg(ink.box.top()).arg(ink.box.bottom())
                                 .arg(control->width() * ratio).arg(control->height() * ratio)
                                 .arg(freeWidth).arg(ink.contrast, 0, 'f', 1);
        note(QStringLiteral("  ") + what);
        QVERIFY2(!ink.box.isEmpty(), qPrintable(what));
        QVERIFY2(QFontInfo(font).pixelSize() >= 9, qPrintable(what + ": too small to read"));
        QVERIFY2(ink.box.width() >= freeWidth - 1, qPrintable(what + ": cut off or wrapped"));
        QVERIFY2(ink.box.left() >= sideRoom, qPrintable(what + ": runs into the left edge"));
        QVERIFY2(ink.box.right() < std::floor(control->width() * ratio) - sideRoom,
                 qPrintable(what + ": runs into the right edge"));
        const int line = std::ceil(QFontMetricsF(font).height() * ratio);
        QVERIFY2(ink.box.height() <= line, qPrintable(what + ": more than one line"));
        QVERIFY2(ink.box.top() >= sideRoom && ink.box.bottom() < std::floor(control->height() * ratio) - sideRoom,
                 qPrintable(what + ": runs into the top or bottom edge"));
        QVERIFY2(ink.contrast >= 4.5, qPrintable(what + ": too faint against the background"));
    };
    for (QLabel *label : window.findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        check(label, label->text(), label->font(), inkOf(label), freeInkWidth(label), 0);
    // A button's caption stays clear of its frame's line by a device pixel at least.
    const int frame = std::ceil(ratio) + 1;
    for (QPushButton *button : window.findChildren<QPushButton *>())
        check(button, button->text(), button->font(), inkOf(button), freeInkWidth(button), frame);

    // The counter stays whole as it grows.
    for (const char *count : {"12", "123", "1234"}) {
        window.setCounterText(QLatin1String(count));
        auto *ca = window.findChild<QLabel *>(QStringLiteral("ca"));
        check(ca, ca->text(), ca->font(), inkOf(ca), freeInkWidth(ca), 0);
    }
    window.setCounterText(QStringLiteral("0"));
}

// The frame's etched line runs along all four sides.
void DesktopsTest::checkFrame(Form1 &window, const QImage &shot)
{
    const qreal ratio = window.devicePixelRatioF();
    QWidget *frame = window.findChild<QWidget *>(QStringLiteral("Frame1"));
    const QRect device(std::ceil(frame->x() * ratio), std::ceil(frame->y() * ratio),
                       std::floor(frame->width() * ratio), std::floor(frame->height() * ratio));
    const QRgb background = shot.pixel(device.center().x(), device.top() + device.height() / 10);
    const int band = std::ceil(2 * ratio);
    // Along each side, the strongest pixel across the band at every step.
    const auto side = [&](const char *which, QPoint start, QPoint step, QPoint across, int length) {
        int drawn = 0;
        double weakest = 100;
        for (int k = 0; k < length; ++k) {
            double strongest = 1;
            for (int b = 0; b < band; ++b)
                strongest = std::max(strongest, contrast(shot.pixel(start + step * k + across * b), background));
            weakest = std::min(weakest, strongest);
            if (strongest >= 1.5)
                ++drawn;
        }
        note(QStringLiteral("  frame %1: %2 of %3 pixels drawn, weakest contrast %4")
                 .arg(QLatin1String(which)).arg(drawn).arg(length).arg(weakest, 0, 'f', 2));
        QVERIFY2(drawn == length, which);
    };
    // Corners left out: a style may round them.
    const int corner = band + 2;
    side("top", device.topLeft() + QPoint(corner, 0), {1, 0}, {0, 1}, device.width() - 2 * corner);
    side("bottom", device.bottomLeft() + QPoint(corner, 0), {1, 0}, {0, -1}, device.width() - 2 * corner);
    side("left", device.topLeft() + QPoint(0, corner), {0, 1}, {1, 0}, device.height() - 2 * corner);
    side("right", device.topRight() + QPoint(0, corner), {0, 1}, {-1, 0}, device.height() - 2 * corner);
}

// Ticking and clearing a box changes only pixels inside its 17 x 17 place, with a pixel to
// spare on every side: a style's square that does not fit would be cut at the edges.
void DesktopsTest::checkBoxes(Form1 &window)
{
    for (int k = 1; k <= 3; ++k) {
        auto *box = window.findChild<QCheckBox *>(QStringLiteral("ch%1").arg(k));
        const bool ticked = box->isChecked();
        box->setChecked(true);
        const QImage on = render(box);
        box->setChecked(false);
        const QImage off = render(box);
        box->setChecked(ticked);
        const QRect tick = differenceBox(on, off);
        const QString what = QStringLiteral("ch%1: tick %2..%3 x %4..%5 in %6 x %7 (style's square %8)")
                                 .arg(k).arg(tick.left()).arg(tick.right()).arg(tick.top())
                                 .arg(tick.bottom()).arg(on.width()).arg(on.height())
                                 .arg(box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box));
        note(QStringLiteral("  ") + what);
        QVERIFY2(!tick.isEmpty(), qPrintable(what + ": no tick"));
        QVERIFY2(QRect(QPoint(1, 1), on.size() - QSize(2, 2)).contains(tick),
                 qPrintable(what + ": cut by the box's edge"));
    }
}

// Every source pixel of a handle comes out the same size: a picture with one black column
// (or row) on white is drawn in the window for every column and row, and the darkness it
// adds is that column's width in device pixels. At whole scales the pictures are also
// pixel for pixel the files' pictures, enlarged.
void DesktopsTest::checkHandles(Form1 &window, const QImage &shot)
{
    const qreal ratio = window.devicePixelRatioF();
    auto *handle = window.findChild<HandleLabel *>(QStringLiteral("a8"));
    const QImage kept = handle->picture();
    const QPoint origin = handle->mapTo(&window, QPoint(0, 0));
    const QRect area = QRect(origin, handle->size()).adjusted(-2, -2, 2, 2);
    const QSize size = kept.size();

    const auto drawn = [&](const QImage &picture) {
        handle->setPicture(picture);
        return window.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    };
    QImage white(size, QImage::Format_RGB32);
    white.fill(Qt::white);
    const QImage blank = drawn(white);
    const auto darkness = [&](const QImage &image) {
        double sum = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                sum += (qGray(blank.pixel(x, y)) - qGray(image.pixel(x, y))) / 255.0;
        }
        return sum;
    };
    const auto widths = [&](bool columns) {
        QList<double> found;
        const int count = columns ? size.width() : size.height();
        for (int k = 0; k < count; ++k) {
            QImage line = white;
            QPainter painter(&line);
            painter.fillRect(columns ? QRect(k, 0, 1, size.height()) : QRect(0, k, size.width(), 1), Qt::black);
            painter.end();
            // Darkness over the picture's length in device pixels.
            found << darkness(drawn(line)) / ((columns ? size.height() : size.width()) * ratio);
        }
        return found;
    };
    for (const bool columns : {true, false}) {
        const QList<double> found = widths(columns);
        const auto [low, high] = std::minmax_element(found.begin(), found.end());
        const QString what = QStringLiteral("  handle %1: %2 to %3 device pixels each (scale %4)")
                                 .arg(columns ? QStringLiteral("columns") : QStringLiteral("rows"))
                                 .arg(*low, 0, 'f', 3).arg(*high, 0, 'f', 3).arg(ratio);
        note(what);
        QVERIFY2(*high - *low <= 0.1, qPrintable(what + ": uneven"));
        QVERIFY2(std::abs(*low - ratio) <= 0.1 && std::abs(*high - ratio) <= 0.1, qPrintable(what));
    }
    handle->setPicture(kept);

    if (ratio != std::floor(ratio))
        return;
    const int factor = int(ratio);
    const GamePaths shipped = GamePaths::inFolder(QStringLiteral(LORK_SOURCE_DIR));
    for (const int n : {8, 1}) {
        auto *h = window.findChild<HandleLabel *>(QStringLiteral("a%1").arg(n));
        const bool standing = openingPattern()[n - 1] == HandleState::Standing;
        const QImage picture = QImage(standing ? shipped.standingPicture : shipped.lyingPicture)
                                   .convertToFormat(QImage::Format_RGB32);
        const QPoint at = h->mapTo(&window, QPoint(0, 0)) * factor;
        for (int y = 0; y < picture.height() * factor; ++y) {
            for (int x = 0; x < picture.width() * factor; ++x) {
                if (shot.pixel(at + QPoint(x, y)) != picture.pixel(x / factor, y / factor))
                    QFAIL(qPrintable(QStringLiteral("handle %1 differs at %2, %3").arg(n).arg(x).arg(y)));
            }
        }
    }
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    DesktopsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "desktops_test.moc"

// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The buttons' captions whole where the style leaves them a contents rectangle lower than
// a line, as Windows' style does in the window's 17-pixel buttons.
#include "captionbutton.h"
#include "fonts.h"

#include <QApplication>
#include <QImage>
#include <QCommonStyle>
#include <QStyleOption>
#include <QTest>

using namespace lork;

namespace {

// A style with the contents rectangle Windows' style gives a 65 x 17 button: 4 pixels in
// from every side, 9 pixels high. It is a style of its own, not a proxy, as a style
// lays out its buttons with its own contents rectangle.
class LowContentsStyle : public QCommonStyle
{
public:
    QRect subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const override
    {
        if (element == SE_PushButtonContents)
            return option->rect.adjusted(4, 4, -4, -4);
        return QCommonStyle::subElementRect(element, option, widget);
    }
};

// The rows the caption's ink covers: where the button with its caption differs from the
// same button without one; an empty range (first > last) where nothing differs.
std::pair<int, int> inkRows(QPushButton &button)
{
    const QString text = button.text();
    const QImage with = button.grab().toImage();
    button.setText(QString());
    const QImage without = button.grab().toImage();
    button.setText(text);
    int first = with.height(), last = -1;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            if (with.pixel(x, y) != without.pixel(x, y)) {
                first = std::min(first, y);
                last = std::max(last, y);
            }
        }
    }
    return {first, last};
}

} // namespace

class CaptionButtonTest : public QObject
{
    Q_OBJECT

private slots:
    void captionRoom_data();
    void captionRoom();
    void descendersWhole_data();
    void descendersWhole();
};

void CaptionButtonTest::captionRoom_data()
{
    QTest::addColumn<QRect>("contents");
    QTest::addColumn<QRect>("inside");
    QTest::addColumn<qreal>("line");
    QTest::addColumn<QRect>("room");
    QTest::newRow("a line fits: kept") << QRect(4, 2, 57, 13) << QRect(1, 1, 63, 15) << 12.28
                                       << QRect(4, 2, 57, 13);
    QTest::newRow("lower than a line: grown about its middle")
        << QRect(4, 4, 57, 9) << QRect(1, 1, 63, 15) << 12.28 << QRect(4, 2, 57, 13);
    QTest::newRow("an odd pixel more: it goes below")
        << QRect(4, 4, 57, 9) << QRect(1, 1, 63, 15) << 11.5 << QRect(4, 3, 57, 12);
    QTest::newRow("never over the frame") << QRect(4, 4, 57, 9) << QRect(1, 3, 63, 11) << 20.0
                                          << QRect(4, 3, 57, 11);
}

void CaptionButtonTest::captionRoom()
{
    QFETCH(QRect, contents);
    QFETCH(QRect, inside);
    QFETCH(qreal, line);
    QFETCH(QRect, room);
    QCOMPARE(lork::captionRoom(contents, inside, line), room);
}

void CaptionButtonTest::descendersWhole_data()
{
    QTest::addColumn<QString>("caption");
    QTest::newRow("Обратное") << QStringLiteral("Обратное");
    QTest::newRow("Открыть") << QStringLiteral("Открыть");
}

void CaptionButtonTest::descendersWhole()
{
    QFETCH(QString, caption);
    LowContentsStyle style;
    QPushButton plain(caption);
    CaptionButton whole(caption);
    for (QPushButton *button : {&plain, static_cast<QPushButton *>(&whole)}) {
        button->setStyle(&style);
        button->setFont(captionFont());
        button->resize(65, 17);
    }
    const QRect contents = QRect(0, 0, 65, 17).adjusted(4, 4, -4, -4);
    QVERIFY2(QFontMetricsF(captionFont()).height() > contents.height(),
             "the font's line must be higher than the contents rectangle for the fault to show");

    // A plain button cuts the caption at its contents' bottom: the fault, as it was.
    const auto [plainFirst, plainLast] = inkRows(plain);
    QVERIFY(plainFirst <= plainLast);
    QCOMPARE(plainLast, contents.bottom());
    // This one shows the tail of «р» below it, inside the frame.
    const auto [first, last] = inkRows(whole);
    QVERIFY(first <= last);
    QVERIFY2(last > contents.bottom(), qPrintable(QStringLiteral("ink down to row %1").arg(last)));
    QVERIFY2(first > 0 && last < whole.height() - 1,
             qPrintable(QStringLiteral("ink on rows %1 to %2, over the frame").arg(first).arg(last)));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    CaptionButtonTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "captionbutton_test.moc"

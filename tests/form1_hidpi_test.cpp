// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The window at 200 % scaling: twice the size, the same places, and sharp pictures.
#include "form1.h"
#include "handlelabel.h"
#include "handleboard.h"
#include "support/testfolder.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace lork;

class Form1HiDpiTest : public QObject
{
    Q_OBJECT

private slots:
    void doubleSizeAndSharp();
};

void Form1HiDpiTest::doubleSizeAndSharp()
{
    TestFolder folder;
    Form1 window(folder.paths());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.devicePixelRatio(), 2.0);

    const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shot.size(), QSize(618, 806));
    // Places are kept in logical pixels, the same as at 100 %.
    auto *a8 = window.findChild<HandleLabel *>(QStringLiteral("a8"));
    QCOMPARE(a8->geometry(), QRect(88, 96, 29, 23));
    QCOMPARE(window.findChild<QWidget *>(QStringLiteral("Frame1"))->pos(), QPoint(24, 48));

    // Every pixel of a handle's picture becomes a sharp block of 2 x 2, with no blur.
    const GamePaths shipped = GamePaths::inFolder(QStringLiteral(LORK_SOURCE_DIR));
    for (const int n : {8, 1}) {
        auto *handle = window.findChild<HandleLabel *>(QStringLiteral("a%1").arg(n));
        const QPoint origin = handle->mapTo(&window, QPoint(0, 0)) * 2;
        const bool standing = openingPattern()[n - 1] == HandleState::Standing;
        const QImage picture = QImage(standing ? shipped.standingPicture : shipped.lyingPicture)
                                   .convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < picture.height() * 2; ++y) {
            for (int x = 0; x < picture.width() * 2; ++x) {
                if (shot.pixel(origin + QPoint(x, y)) != picture.pixel(x / 2, y / 2))
                    QFAIL(qPrintable(QStringLiteral("handle %1 is blurred at %2, %3").arg(n).arg(x).arg(y)));
            }
        }
    }
}

int main(int argc, char *argv[])
{
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    Form1HiDpiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "form1_hidpi_test.moc"

// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's message boxes fit the screen they are on: a path hundreds of letters long
// wraps, and no box, frame and all, is wider or taller than the screen's free part. Run off
// screen on two screens of its own, a large one and a small one, each window with a frame.
#include "fittingbox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace lork;

class FittingBoxTest : public QObject
{
    Q_OBJECT

private slots:
    void boxFitsItsScreen_data();
    void boxFitsItsScreen();
};

namespace {

// What the game says of a board file in a folder whose name is as long as a name may be.
QString aboutLongFolder(QChar letter, int count)
{
    return QStringLiteral("Не удалось записать файл «/home/игрок/%1/pict/code.dat»: на диске нет "
                          "места (No space left on device).")
        .arg(QString(count, letter));
}

} // namespace

void FittingBoxTest::boxFitsItsScreen_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wraps");
    const QString latin = aboutLongFolder(u'x', 255);
    const QString cyrillic = aboutLongFolder(u'ж', 127); // 254 bytes in UTF-8
    for (int screen : {0, 1}) {
        const QByteArray on = screen == 0 ? "large screen: " : "small screen: ";
        QTest::newRow(on + "a short message") << screen << QStringLiteral("Замок открыт!") << false;
        QTest::newRow(on + "a 255-letter folder") << screen << latin << true;
        QTest::newRow(on + "a Cyrillic folder") << screen << cyrillic << true;
        QTest::newRow(on + "two long folders") << screen << latin + QStringLiteral("\n\n") + cyrillic << true;
    }
}

void FittingBoxTest::boxFitsItsScreen()
{
    QFETCH(int, screen);
    QFETCH(QString, text);
    QFETCH(bool, wraps);
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.size() < 2)
        QSKIP("the platform gave one screen, not the two this test asks for");
    QScreen *on = screens.at(screen);
    FittingBox box(QMessageBox::Warning, QStringLiteral("Лорк"), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setScreen(on);
    box.move(on->availableGeometry().topLeft() + QPoint(40, 40));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(box.screen(), on);
    const QRect free = on->availableGeometry();
    const QMargins frame = box.windowHandle()->frameMargins();
    const QRect framed = box.geometry().marginsAdded(frame);
    QVERIFY2(free.contains(framed),
             qPrintable(QStringLiteral("the box, frame and all, at %1,%2 %3x%4 on a screen of %5x%6")
                            .arg(framed.x()).arg(framed.y()).arg(framed.width())
                            .arg(framed.height()).arg(free.width()).arg(free.height())));
    // The text is the message as it was given, letter for letter.
    QCOMPARE(box.text(), text);
    const auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(label);
    // A text that wraps takes lines enough for all of it, none of them past the label.
    const QFontMetrics metrics(label->font());
    if (wraps) {
        QVERIFY(label->wordWrap());
        QVERIFY(label->width() < metrics.horizontalAdvance(text));
        QVERIFY(label->heightForWidth(label->width()) <= label->height());
        QVERIFY(label->geometry().right() < box.width());
    }
}

int main(int argc, char *argv[])
{
    // Two screens, a large one and, right of it, a small one; windows get a frame.
    QTemporaryDir folder;
    if (!folder.isValid())
        qFatal("no temporary folder for the screens' description");
    const QString config = folder.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(R"({"windowFrameMargins": true, "screens": [
            {"name": "large", "x": 0, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96},
            {"name": "small", "x": 1024, "y": 0, "width": 480, "height": 320, "logicalDpi": 96}
        ]})") < 0)
        qFatal("the screens' description could not be written");
    file.close();
    // Named from the folder itself: Qt splits the platform's options at colons, and a
    // Windows path has one after its drive letter.
    if (!QDir::setCurrent(folder.path()))
        qFatal("the test cannot enter its temporary folder");
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=screens.json");
    QApplication app(argc, argv);
    FittingBoxTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "fittingbox_test.moc"

// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A short game in the real window, for valgrind's memcheck: the start, a few handle
// clicks, both deals, the hint and its turns up to the win, then the window closes and the
// program quits. Every message box is closed with a click on its OK. It runs as it is with
// the suite, and under valgrind in the memcheck stage of scripts/test.sh (label memcheck).
#include "form1.h"
#include "handleboard.h"
#include "handleturn.h"
#include "solutionhint.h"
#include "support/boxcloser.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace lork;

namespace {

int failures = 0;

void expect(bool condition, const QString &what)
{
    if (!condition) {
        std::fprintf(stderr, "memcheck_session: %s\n", qPrintable(what));
        ++failures;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    QTemporaryDir folder;
    expect(folder.isValid() && QDir(folder.path()).mkpath(QStringLiteral("pict")),
           QStringLiteral("no game folder"));
    for (const char *name : {"kol1.bmp", "kol2.bmp"}) {
        const QString picture = QStringLiteral("pict/") + QLatin1String(name);
        expect(QFile::copy(QStringLiteral(LORK_SOURCE_DIR "/") + picture, folder.filePath(picture)),
               QStringLiteral("cannot copy ") + picture);
    }

    BoxCloser closer;

    auto *window = new Form1(GamePaths::inFolder(folder.path()));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    expect(QTest::qWaitForWindowExposed(window), QStringLiteral("the window does not show"));
    const auto handle = [window](int n) {
        return window->findChild<QLabel *>(QStringLiteral("a%1").arg(n));
    };
    const auto click = [](QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton); };

    for (const int n : {1, 8, 16})
        click(handle(n));
    expect(window->counterText() == QLatin1String("3"), QStringLiteral("three clicks do not count 3"));

    click(window->findChild<QPushButton *>(QStringLiteral("Command1")));
    expect(window->counterText() == QLatin1String("1"), QStringLiteral("the random deal does not count 1"));

    click(window->findChild<QCheckBox *>(QStringLiteral("ch1")));
    click(window->findChild<QPushButton *>(QStringLiteral("Command2")));
    expect(window->counterText() == QLatin1String("1"), QStringLiteral("the reverse deal does not count 1"));

    closer.seen.clear();
    click(window->findChild<QPushButton *>(QStringLiteral("Command3")));
    const QStringList boxes = closer.texts();
    const QString &lead = kHintPrefix;
    expect(boxes.size() == 1 && boxes.first().startsWith(lead), QStringLiteral("no hint box"));
    const QStringList turns = boxes.value(0).mid(lead.size()).split(u' ');
    closer.seen.clear();
    for (const QString &turn : turns) {
        QLabel *label = handle(turn.toInt());
        expect(label, QStringLiteral("the hint names no handle: ") + turn);
        if (label)
            click(label);
    }
    expect(closer.texts().contains(kWinMessage), QStringLiteral("the hint's turns do not open the lock"));

    window->close();
    QTimer::singleShot(0, &app, &QApplication::quit);
    app.exec();
    std::fprintf(stderr, "memcheck_session: %s\n", failures ? "failed" : "done");
    return failures ? 1 : 0;
}

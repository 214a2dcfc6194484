// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The handle turn and the level-3 reverse deal under QBENCHMARK, on the real game window
// and a folder on the disk. QBENCHMARK gives the mean of many runs; the spread of single
// runs is what lork_turnbench prints.
#include "benchfolder.h"
#include "benchwindow.h"

#include "form1.h"
#include "form2.h"
#include "game.h"
#include "handleboard.h"
#include "handleturn.h"
#include "randomness.h"

#include <QDir>
#include <QTest>

#include <memory>

using namespace lork;

class TurnBenchmark : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void handleTurn();
    void reverseDealLevel3();

private:
    std::unique_ptr<BenchFolder> m_folder;
    std::unique_ptr<Form1> m_form;
    std::unique_ptr<BenchWindow> m_window;
};

void TurnBenchmark::initTestCase()
{
    const QString base = qEnvironmentVariable("LORK_BENCH_FOLDER", QDir::currentPath());
    m_folder = std::make_unique<BenchFolder>(base, QStringLiteral(LORK_PICTURES_DIR));
    QVERIFY2(m_folder->error().isEmpty(), qPrintable(m_folder->error()));
    QVERIFY2(!m_folder->inMemory(), "the folder is in memory: the board would never reach a disk");
    m_form = std::make_unique<Form1>(m_folder->paths());
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_window = std::make_unique<BenchWindow>(*m_form);
    // One turn away from the opening pattern, so that every timed turn reads the file.
    const QPointF first = m_form->handlePosition(8);
    QVERIFY(!HandleTurn(*m_window, m_folder->paths()).main(first.x(), first.y()));
}

void TurnBenchmark::handleTurn()
{
    int handle = 0;
    QBENCHMARK {
        handle = handle % kHandleCount + 1;
        const QPointF place = m_window->handlePosition(handle);
        const auto error = HandleTurn(*m_window, m_folder->paths()).main(place.x(), place.y());
        QVERIFY2(!error, error ? qPrintable(error->message()) : "");
    }
}

void TurnBenchmark::reverseDealLevel3()
{
    Game game(*m_window, *m_form, m_folder->paths());
    game.form2().setChe(QStringLiteral("3"));
    QBENCHMARK {
        const auto error = game.reverseDeal();
        QVERIFY2(!error, error ? qPrintable(error->message()) : "");
    }
}

QTEST_MAIN(TurnBenchmark)
#include "turnqbench.moc"

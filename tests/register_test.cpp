// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The register's first values, the difficulty boxes and the text of the hint.
#include "difficultychoice.h"
#include "form2.h"
#include "game.h"
#include "solutionhint.h"
#include "support/gamerig.h"

#include <QTest>

using namespace lork;

// Checks Form2 as the store that the difficulty choice writes and solutionHint() reads. Two tests
// go through a whole Game on a GameRig and read the level back from its register; the others build
// a bare Form2. Each test and data row makes its own objects, so no state passes between them.
class RegisterTest : public QObject
{
    Q_OBJECT

private slots:
    void startsAtLevelThreeWithAnEmptyRecord();
    void difficultyChoice_data();
    void difficultyChoice();
    void lastBoxClickedIsTheLevel();
    void hint_data();
    void hint();
};

void RegisterTest::startsAtLevelThreeWithAnEmptyRecord()
{
    const Form2 form2;
    QCOMPARE(form2.che(), QStringLiteral("3"));
    QCOMPARE(form2.numerok(), QStringLiteral("0"));
    for (int slot = 1; slot <= Form2::kSlotCount; ++slot)
        QCOMPARE(form2.cif(slot), QStringLiteral("0"));
}

void RegisterTest::difficultyChoice_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QList<int>>("cleared");
    QTest::newRow("Легко!") << 1 << QList<int>{2, 3};
    QTest::newRow("Сложно") << 2 << QList<int>{1, 3};
    // The lists are compared in order, so {1, 2} would fail here.
    QTest::newRow("Очень сложно") << 3 << QList<int>{2, 1};
}

void RegisterTest::difficultyChoice()
{
    QFETCH(int, level);
    QFETCH(QList<int>, cleared);
    GameRig rig;
    rig.game.chooseDifficulty(level);
    QCOMPARE(rig.boxes.cleared, cleared);
    QCOMPARE(rig.game.existingForm2()->che(), QString::number(level));
}

void RegisterTest::lastBoxClickedIsTheLevel()
{
    GameRig rig;
    // Going back to 2 after 3 shows that a lower level replaces a higher one and that a repeated
    // choice still counts.
    for (const int level : {2, 3, 2})
        rig.game.chooseDifficulty(level);
    const Form2 &form2 = *rig.game.existingForm2();
    QCOMPARE(form2.che(), QStringLiteral("2"));
    QCOMPARE(slotsForLevel(form2.che()), 5);
}

void RegisterTest::hint_data()
{
    QTest::addColumn<QString>("che");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("hint");
    QTest::newRow("level 1, no deal yet") << "1" << "0000000000" << kHintPrefix + "0 0";
    // Slots never dealt still hold "0" and are listed, one for each turn of the level.
    QTest::newRow("level 3, no deal yet") << "3" << "0000000000"
                                          << kHintPrefix + "0 0 0 0 0 0 0 0 0 0";
    // Level 2 covers five slots, 3 7 1 1 9, and the hint lists them backwards: 9 1 1 7 3.
    QTest::newRow("level 2") << "2" << "3711946285" << kHintPrefix + "9 1 1 7 3";
    QTest::newRow("level 1") << "1" << "3711946285" << kHintPrefix + "7 3";
    QTest::newRow("level 3") << "3" << "3711946285" << kHintPrefix + "5 8 2 6 4 9 1 1 7 3";
}

void RegisterTest::hint()
{
    QFETCH(QString, che);
    QFETCH(QString, record);
    QFETCH(QString, hint);
    Form2 form2;
    form2.setChe(che);
    // Slots count from 1 and string positions from 0, so slot 1 takes the first digit.
    for (int slot = 1; slot <= Form2::kSlotCount; ++slot)
        form2.setCif(slot, record.mid(slot - 1, 1));
    QCOMPARE(solutionHint(form2), hint);
}

QTEST_GUILESS_MAIN(RegisterTest)
#include "register_test.moc"

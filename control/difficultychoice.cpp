#include "difficultychoice.h"

#include "form2.h"

#include <QtGlobal>

namespace lork {

void chooseDifficulty(int level, DifficultyBoxes &boxes, Form2 &form2)
{
    switch (level) {
    case 1:
        boxes.clearBox(2);
        boxes.clearBox(3);
        break;
    case 2:
        boxes.clearBox(1);
        boxes.clearBox(3);
        break;
    case 3:
        boxes.clearBox(2);
        boxes.clearBox(1);
        break;
    }
    form2.setChe(QString::number(level));
}

int slotsForLevel(const QString &che)
{
    static constexpr int covered[] = {2, 5, 10};
    return covered[qBound(1, che.toInt(), 3) - 1];
}

} // namespace lork

// The three check boxes "Легко!", "Сложно" and "Очень сложно" choose the difficulty level.
#pragma once

#include <QString>

namespace lork {

class Form2;

// What the difficulty choice needs of the window.
class DifficultyBoxes
{
public:
    virtual ~DifficultyBoxes() = default;
    // Clears box 1, 2 or 3 without running its click handler.
    virtual void clearBox(int box) = 0;
};

// The click on box `level`: clears the other two and makes `level` the difficulty level.
// The clicked box keeps whatever tick the click gave it, so clicking the ticked box
// clears it and still chooses its level.
void chooseDifficulty(int level, DifficultyBoxes &boxes, Form2 &form2);

// How many turns of the move record the level covers: 2, 5 or 10.
int slotsForLevel(const QString &che);

} // namespace lork

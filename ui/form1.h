// The game's window: the lock with its sixteen handles, the attempt counter, the three
// buttons and the difficulty boxes, each at its fixed place.
#pragma once

#include "dealcontext.h"
#include "difficultychoice.h"
#include "form2.h"
#include "gameerror.h"
#include "gamepaths.h"
#include "lockwindow.h"
#include "randomness.h"

#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

namespace lork {

class HandleLabel;

class Form1 : public QWidget, public LockWindow, public DifficultyBoxes
{
    Q_OBJECT

public:
    // Tests hand in their own folder, chance and clock; the game uses the working folder,
    // a seeded generator and the time of day.
    explicit Form1(GamePaths paths = {}, RandomSource *random = nullptr,
                   const Clock *clock = nullptr, QWidget *parent = nullptr);
    ~Form1() override;

    // The handle turn at a grid place, as a click on the handle there makes it.
    void main(double x, double y);

    // The register exists from the first time a button or a check box needs it.
    const Form2 *existingForm2() const { return m_form2.get(); }

    QPointF handlePosition(int handle) const override;
    void showState(int handle, const QString &state, const QImage &picture) override;
    QString counterText() const override;
    void setCounterText(const QString &text) override;
    void showMessage(const QString &text) override;
    void clearBox(int box) override;

private:
    void buildControls();
    void buildHandles();
    void connectEvents();
    Form2 &form2();
    DealContext dealContext();
    void report(const std::optional<GameError> &error);

    GamePaths m_paths;
    SeededRandom m_ownRandom;
    SystemClock m_ownClock;
    RandomSource &m_random;
    const Clock &m_clock;
    std::unique_ptr<Form2> m_form2;

    std::array<HandleLabel *, 16> m_handles{};
    std::array<QCheckBox *, 3> m_boxes{};
    QFrame *Frame1 = nullptr;
    QLabel *ca = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    QPushButton *Command3 = nullptr;
};

} // namespace lork

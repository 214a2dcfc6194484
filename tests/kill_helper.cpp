// The kill test's helper: turns random handles in the game folder it is given until it is
// killed, as a click would (the board read from the file, turned, saved). It prints
// "ready" once it is set up and then, after every turn, the sixteen digits of the board it
// saved, one line each, so the test knows what the file may hold. The board file must be
// there when it starts.
//
//     kill_helper FOLDER SEED
#include "boardfile.h"
#include "gamepaths.h"
#include "handleboard.h"
#include "handleturn.h"
#include "lockwindow.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <random>

#include <unistd.h>

namespace {

// A window that keeps what it is shown. Its counter never reads "0", so every turn reads
// the board from the file.
struct KeepingWindow : lork::LockWindow {
    lork::Board showing = lork::openingPattern();
    QString counter = QStringLiteral("1");

    QPointF handlePosition(int handle) const override
    {
        const lork::GridPlace place = lork::kGrid.at(handle - 1);
        return QPointF(place.left, place.top);
    }
    void showState(int handle, const QString &state, const QImage &) override
    {
        showing.at(handle - 1) = state;
    }
    QString counterText() const override { return counter; }
    void setCounterText(const QString &text) override { counter = text; }
    void showMessage(const QString &) override {}
};

// One write for each line, so that a kill never leaves half a line in the pipe.
bool say(const QByteArray &line)
{
    return ::write(STDOUT_FILENO, line.constData(), size_t(line.size())) == line.size();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: kill_helper FOLDER SEED\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    std::mt19937 chance(static_cast<std::mt19937::result_type>(std::strtoul(argv[2], nullptr, 10)));
    const lork::GamePaths paths = lork::GamePaths::inFolder(folder);
    // The window shows the board the file holds, and from then on what the turns show it.
    KeepingWindow window;
    if (const auto error = lork::BoardFile(paths.boardFile).read(window.showing)) {
        std::fprintf(stderr, "%s\n", qPrintable(error->message()));
        return 1;
    }
    lork::HandleTurn turn(window, paths);
    if (!say("ready\n"))
        return 1;
    for (;;) {
        const lork::GridPlace place = lork::kGrid[chance() % lork::kHandleCount];
        if (const auto error = turn.main(place.left, place.top)) {
            std::fprintf(stderr, "%s\n", qPrintable(error->message()));
            return 1;
        }
        QByteArray line;
        for (const QString &state : window.showing)
            line += state.toLatin1();
        if (!say(line + '\n'))
            return 1;
    }
}

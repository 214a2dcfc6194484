// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "form1.h"

#include "captionbutton.h"
#include "captionfit.h"
#include "drawnicon.h"
#include "fittingbox.h"
#include "fonts.h"
#include "handleboard.h"
#include "handlelabel.h"
#include "levelbox.h"
#include "lockframe.h"
#include "screenreader.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <iterator>
#include <utility>

namespace lork {

namespace {

// The icon is drawn for each of these sizes (ui/icons), so that the title bar, the task bar
// and the switcher each get a picture made for them rather than a scaled one.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 96, 128, 256, 512};
// The window lists to the window system the sizes a window's own icon is shown at, in title
// bars, task bars and switchers, up to 128 px. On X11 every listed size is converted and sent
// in the window's _NET_WM_ICON property at each start, and 256 and 512 px alone would be
// 3 MB of it; the launcher, the software centre and the icon theme take the installed icons,
// which keep the large sizes. Asked for 256 or 512 px, the icon still gives the drawn one.
constexpr int kLargestListedIconSize = 128;

// Places and sizes are laid out in twips, 15 to a pixel.
QRect twips(int left, int top, int width, int height)
{
    return {left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
            height / kTwipsPerPixel};
}

// What a screen reader says of a handle: "Ручка 8 стоит", with no sign between that a
// reader would say as a word at its usual punctuation (Orca says a colon).
QString handleName(int handle, HandleState state)
{
    return QStringLiteral("Ручка %1 %2")
        .arg(handle)
        .arg(state == HandleState::Standing ? QStringLiteral("стоит") : QStringLiteral("лежит"));
}

QLabel *makeLabel(const QString &name, const QString &text, const QRect &place, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(place);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QPushButton *makeButton(const QString &name, const QString &text, const QRect &place,
                        QWidget *parent)
{
    auto *button = new CaptionButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(place);
    button->setAutoDefault(false);
    return button;
}

} // namespace

Form1::Form1(GamePaths paths, RandomSource *random, const Clock *clock, QWidget *parent)
    : QWidget(parent)
    , m_game(*this, *this, std::move(paths), random, clock)
{
    setObjectName(QStringLiteral("Form1"));
    nameTheApplicationForScreenReaders();
    setWindowTitle(QStringLiteral("Открыть лорк!"));
    setWindowIcon(
        drawnIcon({std::begin(kIconSizes), std::end(kIconSizes)}, kLargestListedIconSize));
    setFont(captionFont());
    resize(309, 403);

    buildControls();
    sizeCaptions();
    buildHandles();
    connectEvents();
    Command1->setFocus();
}

Form1::~Form1() = default;

void Form1::buildControls()
{
    auto *title = makeLabel(QStringLiteral("Label1"), QStringLiteral("ЛОРК"),
                            twips(1680, 120, 975, 375), this);
    title->setFont(titleFont());

    Frame1 = new LockFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(twips(360, 720, 3855, 3735));
    Frame1->setAccessibleName(QStringLiteral("Замок"));

    // Created in the order of the keyboard's focus.
    Command1 = makeButton(QStringLiteral("Command1"), QStringLiteral("Обновить"),
                          twips(3360, 4800, 975, 255), this);
    Command2 = makeButton(QStringLiteral("Command2"), QStringLiteral("Обратное"),
                          twips(120, 4800, 975, 255), this);
    Command3 = makeButton(QStringLiteral("Command3"), QStringLiteral("Открыть"),
                          twips(120, 5160, 975, 255), this);

    auto *attempt = makeLabel(QStringLiteral("Label2"), QStringLiteral("Ваша попытка №"),
                              twips(1320, 4800, 1335, 375), this);
    hideFromScreenReaders(attempt);
    ca = makeLabel(QStringLiteral("ca"), QString(), twips(2760, 4800, 495, 255), this);
    setCounterText(QStringLiteral("0"));
    makeLabel(QStringLiteral("Label3"), QStringLiteral("Все ручки — в одну сторону!"),
              twips(1920, 5280, 2655, 255), this);

    struct Level {
        const char *label;
        QString caption;
        int labelLeft;
        int labelWidth;
        int boxLeft;
    };
    const Level levels[] = {
        {"Label4", QStringLiteral("Легко!"), 120, 615, 840},
        {"Label5", QStringLiteral("Сложно"), 1320, 615, 2040},
        {"Label6", QStringLiteral("Очень сложно"), 2640, 1095, 3960},
    };
    for (int k = 0; k < 3; ++k) {
        const Level &level = levels[k];
        hideFromScreenReaders(makeLabel(QLatin1String(level.label), level.caption,
                                        twips(level.labelLeft, 5640, level.labelWidth, 255), this));
        // The box is only as wide as its tick; the label on its left names the level.
        auto *box = new LevelBox(this);
        box->setObjectName(QStringLiteral("ch%1").arg(k + 1));
        box->setAccessibleName(level.caption);
        box->setGeometry(twips(level.boxLeft, 5640, 255, 255));
        m_boxes[k] = box;
    }
    m_boxes[2]->setChecked(true);

    setTabOrder(Command1, Command2);
    setTabOrder(Command2, Command3);
    setTabOrder(Command3, m_boxes[0]);
    setTabOrder(m_boxes[0], m_boxes[1]);
    setTabOrder(m_boxes[1], m_boxes[2]);
}

// The buttons, and the three level labels, each keep one size among them.
void Form1::sizeCaptions()
{
    const auto label = [this](const char *name) { return findChild<QLabel *>(QLatin1String(name)); };
    fitCaptions({Command1, Command2, Command3}, font());
    fitCaptions({label("Label4"), label("Label5"), label("Label6")}, font());
    fitCaption(label("Label1"), label("Label1")->font());
    for (const char *name : {"Label2", "Label3", "ca"})
        fitCaption(label(name), font());
}

void Form1::buildHandles()
{
    // The start pictures live in the program, so the lock shows even without its folder.
    const QImage standing(QStringLiteral(":/pict/kol1.bmp"));
    const QImage lying(QStringLiteral(":/pict/kol2.bmp"));
    const Board opening = openingPattern();
    for (int n = 1; n <= kHandleCount; ++n) {
        auto *handle = new HandleLabel(Frame1);
        handle->setObjectName(QStringLiteral("a%1").arg(n));
        const GridPlace place = kGrid[n - 1];
        handle->setGeometry(twips(place.left, place.top, kHandleWidthTwips, kHandleHeightTwips));
        const HandleState state = opening[n - 1];
        handle->setPicture(state == HandleState::Standing ? standing : lying);
        handle->setAccessibleName(handleName(n, state));
        m_handles[n - 1] = handle;
    }
}

void Form1::connectEvents()
{
    // A handle's click hands the game its own left and top, in twips.
    for (HandleLabel *handle : m_handles) {
        connect(handle, &HandleLabel::clicked, this, [this, handle] {
            whenNoBoxIsOpen([this, handle] {
                report(m_game.turnHandle(handle->x() * kTwipsPerPixel,
                                         handle->y() * kTwipsPerPixel));
            });
        });
    }
    connect(Command1, &QPushButton::clicked, this,
            [this] { whenNoBoxIsOpen([this] { report(m_game.randomDeal()); }); });
    connect(Command2, &QPushButton::clicked, this,
            [this] { whenNoBoxIsOpen([this] { report(m_game.reverseDeal()); }); });
    connect(Command3, &QPushButton::clicked, this,
            [this] { whenNoBoxIsOpen([this] { m_game.showHint(); }); });
    for (int k = 0; k < 3; ++k) {
        // clicked comes only from the player, never from clearBox().
        connect(m_boxes[k], &QCheckBox::clicked, this,
                [this, k] { whenNoBoxIsOpen([this, k] { m_game.chooseDifficulty(k + 1); }); });
    }
}

// While a box is open the mouse and the keys cannot reach the window, but a screen reader's
// press still can: Qt's buttons answer it in the box's own event loop. Such a click waits
// until the box has gone and the game is back in the window's loop, as a handle's press
// does, so that no deal ever starts in the middle of another one's win box. A box that is
// made and still waits to be shown (see showBox) counts as open.
void Form1::whenNoBoxIsOpen(std::function<void()> action)
{
    QWidget *box = QApplication::activeModalWidget();
    if (!box)
        box = m_comingBox;
    if (!box) {
        action();
        return;
    }
    connect(
        box, &QObject::destroyed, this,
        [this, action = std::move(action)] {
            QMetaObject::invokeMethod(
                this, [this, action] { whenNoBoxIsOpen(action); }, Qt::QueuedConnection);
        },
        Qt::SingleShotConnection);
}

void Form1::report(const std::optional<GameError> &error)
{
    if (error)
        showBox(QMessageBox::Warning, error->message());
}

// Every box the game shows comes up here. A message may quote a line of a file or the
// system's words, so it is always shown as the plain text it is: read as markup, a line
// like <img src=/dev/zero> would make the box load that file as a picture. A box is a
// window of its own and would take the desktop's font; it shows the game's.
void Form1::showBox(QMessageBox::Icon icon, const QString &text)
{
    FittingBox box(icon, kProgramTitle, QString(), QMessageBox::Ok, this);
    box.setFont(font());
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    // A box that follows a sentence (the win after its turn) lets a screen reader take the
    // sentence first. Meanwhile the box counts as open: a press then waits for it to go.
    m_comingBox = &box;
    waitUntilAnnounced();
    m_comingBox = nullptr;
    box.exec();
}

QPointF Form1::handlePosition(int handle) const
{
    return QPointF(m_handles.at(handle - 1)->pos() * kTwipsPerPixel);
}

void Form1::showState(int handle, HandleState state, const QImage &picture)
{
    HandleLabel *label = m_handles.at(handle - 1);
    label->setPicture(picture);
    // A handle drawn again in the state it shows already is no news to a screen reader: it
    // hears of each handle that changed once, however often the handle is drawn.
    const QString name = handleName(handle, state);
    if (label->accessibleName() != name)
        label->setAccessibleName(name);
}

QString Form1::counterText() const
{
    return ca->text();
}

void Form1::setCounterText(const QString &text)
{
    ca->setText(text);
    fitCaption(ca, font());
    // A screen reader reads the number together with what it counts.
    ca->setAccessibleName(QStringLiteral("Ваша попытка № %1").arg(text));
}

void Form1::showMessage(const QString &text)
{
    showBox(QMessageBox::NoIcon, text);
}

void Form1::announce(const QString &text)
{
    lork::announce(this, text);
}

void Form1::clearBox(int box)
{
    m_boxes.at(box - 1)->setChecked(false);
}

} // namespace lork

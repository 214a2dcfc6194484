// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader finds in the browser. Qt's WebAssembly platform mirrors the window's
// controls as elements of the page, but only once a hidden English button is pressed; it
// drops the sentences the game says after a turn or a deal, leaves the level boxes without
// a name and with a tick that is not the box's, and lets a message box come up without a
// word. This file makes up for that from outside the game: it hears everything the game
// tells screen readers, lets Qt's platform do its part first, and then sets the page right.
#include "screenreader.h"

#include <QAccessible>
#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QObject>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <emscripten/bind.h>
#include <emscripten/html5.h>
#include <emscripten/val.h>

#include <iterator>
#include <string>

namespace lork {

namespace {

using emscripten::val;

// Nothing in the game is typed in, and a screen reader that finds the page's focus in a
// field to type in passes its own keys on to it: Orca goes into focus mode, and its "x"
// (the next check box) reaches the game as a letter. Qt's platform keeps a hidden text field
// of its own in the page for an input method and gives it the page's focus whenever a
// control of the game takes the focus. Asked for an input method it does not have (there is
// none in the game), it makes no such field. Qt reads this as the application object is
// made, which is after the program's own start-up and before anything of the game's.
[[maybe_unused]] const bool noTextField = qputenv("QT_IM_MODULE", QByteArrayLiteral("none"));

val document()
{
    return val::global("document");
}

val element(const char *tag)
{
    return document().call<val>("createElement", std::string(tag));
}

void setAttribute(val &target, const char *name, const QString &value)
{
    target.call<void>("setAttribute", std::string(name), value.toStdString());
}

// Qt's platform keeps its windows, with the elements that stand for their controls, in a
// shadow tree of its own inside the page; they are looked for there.
val gameRoot()
{
    val host = document().call<val>("getElementById", std::string("qt-shadow-container"));
    val root = host.isNull() ? val::null() : host["shadowRoot"];
    return root.isNull() || root.isUndefined() ? document() : root;
}

// The element that has the page's focus inside the game, or null.
val focusedElement()
{
    return gameRoot()["activeElement"];
}

// Qt's platform gives the element of each control the control's identifier, or else the
// object names (class names where there is none) from the application down to it, joined
// by dots: "QApplication.Form1.Frame1.a8".
QString elementId(QAccessibleInterface *control)
{
    QString id = control->text(QAccessible::Identifier);
    if (!id.isEmpty())
        return id;
    for (QAccessibleInterface *step = control; step; step = step->parent()) {
        if (!id.isEmpty())
            id.prepend(u'.');
        if (QObject *object = step->object()) {
            id.prepend(object->objectName().isEmpty()
                           ? QString::fromLatin1(object->metaObject()->className())
                           : object->objectName());
        }
    }
    return id;
}

// Null until Qt's platform has made the control's element.
val elementOf(QAccessibleInterface *control)
{
    return gameRoot().call<val>("getElementById", elementId(control).toStdString());
}

// Everything the game says goes to one polite log, a line (a paragraph) for each sentence,
// so that a reader says them in order, each after what it is saying now: the turn that
// opened the lock before the box that says so. The oldest lines go, as a reader has said
// them long ago. The log is never empty: its name stands in it as its first line. Orca 48
// takes a log it has once seen empty (as a player reads the page before the first turn)
// for one without text until it next forgets what it knew, at the next box, and so said
// none of the first sentences of a session, the deal's before its win box among them.
constexpr char kSpokenId[] = "lork-spoken";
constexpr char kSpokenTitleId[] = "lork-spoken-title";
constexpr int kSpokenLinesKept = 20;

val spokenLog()
{
    val log = document().call<val>("getElementById", std::string(kSpokenId));
    if (!log.isNull())
        return log;
    log = element("div");
    log.set("id", std::string(kSpokenId));
    setAttribute(log, "role", QStringLiteral("log"));
    setAttribute(log, "aria-live", QStringLiteral("polite"));
    val title = element("div");
    title.set("id", std::string(kSpokenTitleId));
    title.set("textContent", std::string("Сказанное игрой"));
    log.call<void>("appendChild", title);
    setAttribute(log, "aria-labelledby", QString::fromLatin1(kSpokenTitleId));
    // Out of sight, not out of the tree: a reader hears it, the screen does not show it.
    log["style"].set("cssText", std::string("position: absolute; width: 1px; height: 1px; "
                                            "margin: -1px; padding: 0; border: 0; "
                                            "overflow: hidden; clip-path: inset(50%); "
                                            "white-space: nowrap"));
    document()["body"].call<void>("appendChild", log);
    return log;
}

void say(const QString &sentence)
{
    if (sentence.isEmpty())
        return;
    val log = spokenLog();
    val line = element("p");
    line.set("textContent", sentence.toStdString());
    log.call<void>("appendChild", line);
    val lines = log.call<val>("getElementsByTagName", std::string("p"));
    while (lines["length"].as<int>() > kSpokenLinesKept)
        lines.call<val>("item", 0).call<void>("remove");
}

// Sets a control's element right after Qt's platform has written it. Qt writes every name as
// markup into the element; the names here are the game's own words, and the one text that
// can quote a file (a box's message) goes into a text area, whose markup is read as plain
// text, so nothing in them is ever run. They are written again here as the plain text they
// are.
void mend(QAccessibleInterface *control)
{
    val target = elementOf(control);
    if (target.isNull())
        return;
    const QString name = control->text(QAccessible::Name);
    switch (control->role()) {
    case QAccessible::CheckBox:
        // Qt puts the level's name inside the <input>, where nothing reads it, and the tick
        // as checked="false", which the page takes for ticked: the name goes where a reader
        // looks, and the tick is the box's own.
        target.set("textContent", std::string());
        setAttribute(target, "aria-label", name);
        target.set("checked", bool(control->state().checked));
        break;
    case QAccessible::StaticText:
        // A caption, not a field to type in: named, and not a stop of the Tab key.
        target.set("textContent", name.toStdString());
        setAttribute(target, "aria-label", name);
        target.set("tabIndex", -1);
        break;
    case QAccessible::Button:
        target.set("textContent", name.toStdString());
        break;
    default:
        break;
    }
}

void mendTree(QAccessibleInterface *control)
{
    if (!control)
        return;
    mend(control);
    for (int k = 0; k < control->childCount(); ++k)
        mendTree(control->child(k));
}

QAccessibleInterface *firstButton(QAccessibleInterface *control)
{
    if (!control)
        return nullptr;
    if (control->role() == QAccessible::Button)
        return control;
    for (int k = 0; k < control->childCount(); ++k) {
        if (QAccessibleInterface *button = firstButton(control->child(k)))
            return button;
    }
    return nullptr;
}

// What accessibility.js knows of the focus: the element the game holds the focus on.
val focusState()
{
    return val::module_property("lorkFocus");
}

bool isLive(const val &element)
{
    return !element.isNull() && !element.isUndefined() && element["isConnected"].as<bool>();
}

// Qt hands the page's focus around as its windows come and go, to a window's canvas. An
// element that should have the focus (a box's OK) is held: accessibility.js gives it the
// focus back from Qt each time, until the player goes on elsewhere or the element has gone.
void holdFocus(val target)
{
    if (!isLive(target))
        return;
    focusState().set("held", target);
    target.call<void>("focus");
}

// Qt's platform keeps the element it made for a control by the address of the control's
// accessibility interface, and never forgets one. Once a box has gone, a control of a later
// box whose interface comes at an address of the old box's gets the old box's element: the
// old OK's button stands for the new box itself, or the new OK gets the old box's text field.
// Enter or Space on such an element reached the wrong control or none, and now and then,
// in a long session, a box ignored its keys. So the elements of a box that has gone are no
// controls any more (no identifier, out of the reader's tree and out of Tab's way), a box's
// OK is the button of its identifier among the live elements or else one made here, and a
// press on a button's element goes to the control of its identifier (pressControl).
constexpr char kBoxMark[] = "data-lork-box";
constexpr char kGoneMark[] = "data-lork-gone";
int boxesShown = 0;
QHash<int, QPointer<QObject>> openBoxes;

val elementsMarked(const char *mark)
{
    return gameRoot().call<val>("querySelectorAll", "[" + std::string(mark) + "]");
}

void retireGoneBoxes()
{
    val marked = elementsMarked(kBoxMark);
    const int count = marked["length"].as<int>();
    for (int k = 0; k < count; ++k) {
        val old = marked.call<val>("item", k);
        const int box = std::stoi(old.call<std::string>("getAttribute", std::string(kBoxMark)));
        if (openBoxes.value(box))
            continue;
        old.call<void>("removeAttribute", std::string(kBoxMark));
        old.call<void>("setAttribute", std::string(kGoneMark), std::string());
    }
    for (auto it = openBoxes.begin(); it != openBoxes.end();)
        it = it.value() ? std::next(it) : openBoxes.erase(it);
    // Qt shows an element again as a later control's, each time: it is hidden again here.
    val gone = elementsMarked(kGoneMark);
    const int goneCount = gone["length"].as<int>();
    for (int k = 0; k < goneCount; ++k) {
        val old = gone.call<val>("item", k);
        old.call<void>("removeAttribute", std::string("id"));
        setAttribute(old, "aria-hidden", QStringLiteral("true"));
        old.set("tabIndex", -1);
    }
}

bool isGone(const val &target)
{
    return target.call<bool>("hasAttribute", std::string(kGoneMark));
}

// The container of the box's window in the page: where its live elements are, or else the
// newest window's.
val boxContainer(QAccessibleInterface *control)
{
    if (!control)
        return val::null();
    val target = elementOf(control);
    if (!target.isNull() && !isGone(target))
        return target["parentElement"];
    for (int k = 0; k < control->childCount(); ++k) {
        val container = boxContainer(control->child(k));
        if (!container.isNull())
            return container;
    }
    return val::null();
}

// A message box of the game has one button, OK. Once the box's window is up (Qt has given
// its canvas the focus by then), the reader hears the box's text, finds itself on OK, and
// Enter or Space closes the box.
void showBox(QObject *box)
{
    QAccessibleInterface *control = QAccessible::queryAccessibleInterface(box);
    if (!control)
        return;
    say(control->text(QAccessible::Value));
    retireGoneBoxes();
    QAccessibleInterface *ok = firstButton(control);
    if (!ok)
        return;
    val window = boxContainer(control);
    if (window.isNull()) {
        val containers = gameRoot().call<val>("querySelectorAll",
                                              std::string(".qt-window-a11y-container"));
        const int count = containers["length"].as<int>();
        if (count == 0)
            return;
        window = containers.call<val>("item", count - 1);
    }
    val okElement = elementOf(ok);
    if (okElement.isNull() || isGone(okElement)
        || okElement["tagName"].as<std::string>() != "BUTTON") {
        okElement = element("button");
        okElement.set("id", elementId(ok).toStdString());
        okElement.set("textContent", ok->text(QAccessible::Name).toStdString());
        window.call<void>("appendChild", okElement);
    }
    const int shown = ++boxesShown;
    openBoxes.insert(shown, box);
    val children = window["children"];
    const int count = children["length"].as<int>();
    for (int k = 0; k < count; ++k) {
        val child = children.call<val>("item", k);
        if (!isGone(child))
            child.call<void>("setAttribute", std::string(kBoxMark), std::to_string(shown));
    }
    // A dialog, not an alert: Orca 48 takes an alert that appears as news to be told at
    // once, cuts off what it was saying (the turn that won, the box's own text in the log)
    // and goes into the box's text as into a field to type in.
    setAttribute(window, "role", QStringLiteral("dialog"));
    setAttribute(window, "aria-label", control->text(QAccessible::Name));
    holdFocus(okElement);
}

// A box's OK takes the focus once the box is up (showBox); before, Qt gives the box's canvas
// the focus after it.
bool inBox(QAccessibleInterface *control)
{
    for (QAccessibleInterface *step = control; step; step = step->parent()) {
        if (step->role() == QAccessible::AlertMessage)
            return true;
    }
    return false;
}

// Where the page's focus is on a window's drawing (the canvas, which a reader cannot read),
// it follows the game's own focus to the control's element: Tab then goes from "Обновить"
// to "Обратное" and on to the level boxes as on the desktop, and the reader says each one.
// Where it is on an element already, the reader put it there, and it stays.
void followFocus(QAccessibleInterface *control)
{
    val target = elementOf(control);
    if (target.isNull() || isLive(focusState()["held"]) || inBox(control))
        return;
    val focused = focusedElement();
    const bool onDrawing = focused.isNull() || focused["tagName"].as<std::string>() == "CANVAS";
    if (onDrawing)
        target.call<void>("focus");
}

QAccessible::UpdateHandler earlierHandler = nullptr;

void hear(QAccessibleEvent *event)
{
    // Qt's platform first, as if this handler were not there.
    if (earlierHandler) {
        earlierHandler(event);
    } else {
        QAccessible::installUpdateHandler(nullptr);
        QAccessible::updateAccessibility(event);
        QAccessible::installUpdateHandler(hear);
    }

    switch (event->type()) {
    case QAccessible::Announcement:
        say(static_cast<QAccessibleAnnouncementEvent *>(event)->message());
        break;
    case QAccessible::Alert:
        // Told as the box is being shown, before its window is.
        if (QObject *box = event->object()) {
            QTimer::singleShot(0, box, [box = QPointer<QObject>(box)] {
                if (box)
                    showBox(box);
            });
        }
        break;
    case QAccessible::Focus:
        if (QAccessibleInterface *control = event->accessibleInterface()) {
            mend(control);
            followFocus(control);
        }
        break;
    case QAccessible::ObjectShow:
    case QAccessible::NameChanged:
    case QAccessible::StateChanged:
        if (QAccessibleInterface *control = event->accessibleInterface())
            mend(control);
        break;
    default:
        break;
    }
}

// Qt's platform builds the page's mirror of the window when its hidden button "Enable
// Screen Reader" is pressed, and puts the button in every window until then. A blind player
// would have to find an English button first; the mirror of this window is small (some
// thirty elements, made in under 20 ms), so it is built as soon as the window is on screen.
void buildMirror()
{
    val enable = gameRoot().call<val>(
        "querySelector",
        std::string(".qt-window-a11y-container > button.hidden-visually-read-by-screen-reader"));
    if (enable.isNull())
        return;
    enable.call<void>("click");
    mendTree(QAccessible::queryAccessibleInterface(QCoreApplication::instance()));
}

// The frame after the one that first shows the window: building the mirror earlier would
// hold that first picture back by the time it takes.
bool afterFirstFrame(double, void *)
{
    emscripten_request_animation_frame(
        [](double, void *) {
            buildMirror();
            return false;
        },
        nullptr);
    return false;
}

// Qt's platform makes each window's drawing (a canvas) an element to type in, for the
// clipboard's events, and gives it the page's focus as the window comes up and after a box:
// a reader there is in a field to type in again. The game has no clipboard: each drawing is
// made an ordinary element as soon as Qt has made it, before Qt first gives it the focus;
// it still takes the focus from Qt (and the keys on it go to the game).
class PlainDrawings : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::PlatformSurface && watched->isWindowType()
            && static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType()
                == QPlatformSurfaceEvent::SurfaceCreated) {
            // Qt's platform files each window's canvas under "!qtwindow" and the window's id.
            val canvas = val::module_property("specialHTMLTargets")[
                "!qtwindow" + std::to_string(static_cast<QWindow *>(watched)->winId())];
            if (!canvas.isUndefined() && !canvas.isNull()) {
                canvas.set("contentEditable", std::string("false"));
                canvas.set("tabIndex", -1);
            }
        }
        return false;
    }
};

// The game's window is shown by the time the event loop runs; the log is there before the
// game's first sentence, or a reader would miss that sentence.
void startScreenReaderSupport()
{
    QCoreApplication *application = QCoreApplication::instance();
    application->installEventFilter(new PlainDrawings(application));
    // A box that comes right after a sentence (the win after its turn) takes the focus, and
    // Orca drops what the page's log has not yet said: the box waits, as on the desktop
    // while a reader listens. The page cannot know whether one does.
    holdBoxesForSentences();
    QTimer::singleShot(0, [] {
        earlierHandler = QAccessible::installUpdateHandler(hear);
        spokenLog();
        emscripten_request_animation_frame(afterFirstFrame, nullptr);
    });
}

// The game's focus goes to the control whose element has the page's focus (accessibility.js
// asks), so that the game draws its focus frame on the control the player is on.
void focusControl(const std::string &id)
{
    // A box of the game's keeps the focus on its OK while it is up.
    if (QApplication::activeModalWidget())
        return;
    const QString wanted = QString::fromStdString(id);
    for (QWidget *widget : QApplication::allWidgets()) {
        QAccessibleInterface *control = QAccessible::queryAccessibleInterface(widget);
        if (!control || !widget->isVisible() || widget->focusPolicy() == Qt::NoFocus
            || elementId(control) != wanted)
            continue;
        if (!widget->hasFocus())
            widget->setFocus(Qt::TabFocusReason);
        return;
    }
}

// The press action of the visible control of the element's identifier, in the box that is
// open if one is; none where there is no such control.
QAccessibleActionInterface *pressable(const std::string &id)
{
    const QString wanted = QString::fromStdString(id);
    QWidget *box = QApplication::activeModalWidget();
    for (QWidget *widget : QApplication::allWidgets()) {
        if (!widget->isVisible() || !widget->isEnabled() || (box && widget->window() != box))
            continue;
        QAccessibleInterface *control = QAccessible::queryAccessibleInterface(widget);
        if (!control || elementId(control) != wanted)
            continue;
        QAccessibleActionInterface *actions = control->actionInterface();
        if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
            return nullptr;
        return actions;
    }
    return nullptr;
}

// Whether a press on the element of a button of the game's (a handle, a button, a box's OK)
// has a control to press: the page asks first, as the press itself may pause the game (a
// box that waits), and in the build that pauses by the browser's stack switching it
// answers only once the game goes on.
bool canPressControl(const std::string &id)
{
    return pressable(id) != nullptr;
}

// The press: the control of the element's identifier, as canPressControl() found it.
void pressControl(const std::string &id)
{
    if (QAccessibleActionInterface *actions = pressable(id))
        actions->doAction(QAccessibleActionInterface::pressAction());
}

// The elements' identifiers of the controls Tab stops at in the game's active window, in the
// window's own order, one a line.
std::string tabOrder()
{
    QWidget *focused = QApplication::focusWidget();
    QWidget *window = focused ? focused->window() : QApplication::activeWindow();
    if (!window)
        return std::string();
    QStringList ids;
    for (QWidget *widget = window->nextInFocusChain(); widget && widget != window;
         widget = widget->nextInFocusChain()) {
        if (widget->window() != window || !widget->isVisible() || !widget->isEnabled()
            || !(widget->focusPolicy() & Qt::TabFocus))
            continue;
        if (QAccessibleInterface *control = QAccessible::queryAccessibleInterface(widget))
            ids.append(elementId(control));
    }
    return ids.join(u'\n').toStdString();
}

// The element's identifier of the game's focused control, empty where none has the focus.
std::string focusedControl()
{
    QWidget *widget = QApplication::focusWidget();
    QAccessibleInterface *control = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    return control ? elementId(control).toStdString() : std::string();
}

} // namespace

} // namespace lork

EMSCRIPTEN_BINDINGS(lork_focus)
{
    emscripten::function("lorkFocusControl", &lork::focusControl);
    emscripten::function("lorkCanPressControl", &lork::canPressControl);
    // It may pause the game: a way in that may pause, where the browser switches stacks.
    emscripten::function("lorkPressControl", &lork::pressControl, emscripten::async());
    emscripten::function("lorkFocusedControl", &lork::focusedControl);
    emscripten::function("lorkTabOrder", &lork::tabOrder);
}

namespace {
// Qt's start-up macro wants a name without a namespace.
void startLorkScreenReaderSupport()
{
    lork::startScreenReaderSupport();
}
} // namespace
Q_COREAPP_STARTUP_FUNCTION(startLorkScreenReaderSupport)

/*
 * Drives Qt widgets as a test user would. Most helpers first check that the target is visible and
 * enabled, and fail the running test with a readable name if not. Otherwise they send mouse or key
 * events at points taken from the widget's own geometry. Grid helpers scroll a cell or column into
 * view before clicking. typeCell builds on clickCell and typeText. After a failure the helper
 * returns without acting, so the test's later checks see unchanged state.
 */
#include "support/gui.h"

#include "ui/db_grid.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTest>

namespace tabel::test {
namespace {

void fail(const char* what, const QString& name)
{
    // The message joins the text and the name with one space, e.g. pressed a hidden control "OK".
    QTest::qFail(qPrintable(QString::fromUtf8(what) + u' ' + name), __FILE__, __LINE__);
}

QString nameOf(const QObject* o)
{
    // Buttons and actions are named by their quoted text, and any other object by its class name.
    if (const auto* b = qobject_cast<const QAbstractButton*>(o))
        return u'"' + b->text() + u'"';
    if (const auto* a = qobject_cast<const QAction*>(o))
        return u'"' + a->text() + u'"';
    return QString::fromLatin1(o->metaObject()->className());
}

bool require(const QWidget* widget)
{
    // Hidden is checked before disabled, so a widget that is both is reported as hidden.
    if (!widget->isVisible()) {
        fail("pressed a hidden control", nameOf(widget));
        return false;
    }
    if (!widget->isEnabled()) {
        fail("pressed a disabled control", nameOf(widget));
        return false;
    }
    return true;
}

} // namespace

bool reachable(const QWidget* widget)
{
    return widget->isVisible() && widget->isEnabled();
}

void click(QAbstractButton* button)
{
    if (!require(button))
        return;
    // a radio button or a check box takes clicks on its indicator and text, not on the empty
    // rest of a wide box: the user clicks the indicator
    if (qobject_cast<QRadioButton*>(button) || qobject_cast<QCheckBox*>(button))
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    else
        QTest::mouseClick(button, Qt::LeftButton);
}

QAction* actionByText(const QWidget& window, const QString& text)
{
    // Returns the first descendant action whose text matches exactly, or null when none does.
    for (QAction* action : window.findChildren<QAction*>())
        if (action->text() == text)
            return action;
    return nullptr;
}

void trigger(QAction* action)
{
    if (!action->isEnabled() || !action->isVisible()) {
        // An action that is both disabled and hidden is reported as disabled.
        fail(action->isEnabled() ? "triggered a hidden menu item" : "triggered a disabled menu item", nameOf(action));
        return;
    }
    // An enabled, visible action is still out of reach when a menu showing it is disabled, or when
    // a menu bar showing it is hidden or disabled.
    for (QObject* owner : action->associatedObjects()) {
        const auto* menu = qobject_cast<QMenu*>(owner);
        if (menu && !menu->menuAction()->isEnabled()) {
            fail("triggered an item of a disabled menu", nameOf(action));
            return;
        }
        if (const auto* bar = qobject_cast<QMenuBar*>(owner); bar && !reachable(bar)) {
            fail("triggered an item of a hidden or disabled menu bar", nameOf(action));
            return;
        }
    }
    action->trigger();
}

void clickTitle(ui::DBGrid* grid, int column)
{
    if (!require(grid))
        return;
    QHeaderView* header = grid->horizontalHeader();
    if (header->isSectionHidden(column)) {
        fail("clicked a hidden column title", QString::number(column));
        return;
    }
    // Scrolling to a cell of the column brings the column on screen, so the section's viewport
    // position is a point the mouse can reach.
    grid->scrollTo(grid->model()->index(0, column));
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

void clickCell(ui::DBGrid* grid, int row, int column, Qt::KeyboardModifiers modifiers)
{
    if (!require(grid))
        return;
    const QModelIndex index = grid->model()->index(row, column);
    grid->scrollTo(index);
    // visualRect is in viewport coordinates, which is why the click goes to the viewport and not
    // the grid.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, grid->visualRect(index).center());
}

void doubleClickCell(ui::DBGrid* grid, int row, int column)
{
    if (!require(grid))
        return;
    const QModelIndex index = grid->model()->index(row, column);
    grid->scrollTo(index);
    const QPoint at = grid->visualRect(index).center();
    // The single click first makes the cell current, as a user's first press would.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
}

void typeCell(ui::DBGrid* grid, int row, int column, const QString& text, int leaveKey)
{
    clickCell(grid, row, column);
    // F2 opens the editor of the current cell.
    QTest::keyClick(grid, Qt::Key_F2);
    QLineEdit* editor = nullptr;
    // If several visible line edits exist, the last one found is taken as the editor.
    for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            editor = e;
    if (!editor) {
        fail("the cell did not open for editing:", QString::number(row) + u',' + QString::number(column));
        return;
    }
    // Selecting all makes the typed text replace the cell's old value.
    editor->selectAll();
    typeText(editor, text);
    QTest::keyClick(editor, static_cast<Qt::Key>(leaveKey));
    // Lets the leave key's effects, such as committing the edit, be handled before the caller
    // checks the result.
    QCoreApplication::processEvents();
}

void chooseDay(QDateEdit* picker, const QDate& day)
{
    if (!require(picker))
        return;
    QCalendarWidget* calendar = picker->calendarWidget();
    calendar->setSelectedDate(day);
    QWidget* view = calendar->focusProxy() ? calendar->focusProxy() : calendar;
    // Return in the calendar's focus widget confirms the already selected day, as a user would.
    QTest::keyClick(view, Qt::Key_Return);
}

void choose(QComboBox* box, const QString& text)
{
    if (!require(box))
        return;
    const int index = box->findText(text);
    if (index < 0) {
        fail("chose an item the list does not have:", text);
        return;
    }
    box->showPopup();
    QAbstractItemView* view = box->view();
    const QModelIndex item = view->model()->index(index, box->modelColumn(), box->rootModelIndex());
    view->scrollTo(item);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
    // Checks that the click really changed the selection, not only that the item exists.
    if (box->currentIndex() != index)
        fail("the list did not take the item", text);
}

void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        // Printable ASCII, 0x20 to 0x7e, maps onto a QTest key, e.g. 'a'. Any other character,
        // such as 'é', is sent as a press and release carrying just its text.
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f) {
            QTest::keyClick(widget, static_cast<char>(c.unicode()));
        } else { // a letter no key of QTest stands for: the key event that types it
            QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

void typeInto(QWidget* widget, const QString& text)
{
    if (!require(widget))
        return;
    // Focus comes first so that the typed keys reach this widget.
    widget->setFocus();
    typeText(widget, text);
}

} // namespace tabel::test

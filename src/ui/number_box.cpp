/*
 * Filters keystrokes in line edits so only digits and the decimal comma get typed, with a typed
 * point inserted as a comma, and reads the box's whole text through the core number parsers.
 */
#include "ui/number_box.h"

#include "core/numbers.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace tabel::ui {

void NumberKeyFilter::install(QLineEdit* box)
{
    box->installEventFilter(new NumberKeyFilter(box));
}

bool NumberKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Backspace, keys with no text (arrows), non-printable text (Tab, Delete) and Ctrl or Alt
    // chords return false, so the box still edits and shortcuts still fire.
    if (key->key() == Qt::Key_Backspace || text.isEmpty() || !text.at(0).isPrint()
        || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    // The point is swallowed even when the watched object is not a QLineEdit, so a point never
    // reaches the box as itself.
    if (text == QStringLiteral(".")) {
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            box->insert(QStringLiteral(","));
        return true;
    }
    const QChar c = text.at(0);
    // Text longer than one character, as input methods may send, is refused as a whole.
    const bool allowed = text.size() == 1 && ((c >= u'0' && c <= u'9') || c == u',');
    return !allowed;
}

double readNumber(const QLineEdit* box)
{
    return parseNumber(box->text());
}

qint64 readWhole(const QLineEdit* box)
{
    return parseWhole(box->text());
}

} // namespace tabel::ui

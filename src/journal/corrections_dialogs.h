#pragma once
// The journal's windows for corrections after acceptance: the reason a reversal or a reopening is
// made for, closing a month after payroll, and the list of closed months.
#include "ui/form.h"

#include <QDate>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tabel::db {
class TDataModule6;
}

namespace tabel::app {

// Asks why a correction is made. The reason is required: an empty one is refused in words and
// the window stays open.
class ReasonDialog : public ui::Form {
    Q_OBJECT
public:
    ReasonDialog(ui::Prompter& prompter, QWidget* parent);

    // The typed reason (trimmed), or empty when the user cancelled.
    QString ask(const QString& title, const QString& text);

    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* Button1; // "ОК"
    QPushButton* Button2; // "Отмена"

    void Button1Click();
};

// Closes a month after payroll: the month and year (the previous month at first), an optional
// reason, a confirming question; the server refuses what may not be closed, in words, and the
// window stays open.
class CloseMonthDialog : public ui::Form {
    Q_OBJECT
public:
    CloseMonthDialog(ui::Prompter& prompter, db::TDataModule6& dm, QWidget* parent);

    // Offers the month before today's; true when a month was closed.
    bool showFor(const QDate& today);

    int monthNumber() const;
    int yearNumber() const;

    QComboBox* ComboBox1; // month
    QComboBox* ComboBox2; // year
    QLineEdit* Edit1; // reason
    QPushButton* Button1; // "Закрыть месяц"
    QPushButton* Button2; // "Отмена"

    void Button1Click();

private:
    db::TDataModule6& dm_;
};

// The closed months, the latest first: when, by whom and why each was closed. A login with the
// right to reopen months also gets "Открыть месяц…", which asks the reason.
class ClosedMonthsDialog : public ui::Form {
    Q_OBJECT
public:
    ClosedMonthsDialog(ui::Prompter& prompter, db::TDataModule6& dm, ReasonDialog& reason, QWidget* parent);

    // Shows the list until the user leaves; true when a month was reopened.
    bool showList();

    QTableWidget* Grid1;
    QPushButton* Button1; // "Открыть месяц…"
    QPushButton* Button2; // "Выход"

    void Button1Click();

private:
    void reload();

    db::TDataModule6& dm_;
    ReasonDialog& reason_;
    QList<QDate> months_; // the rows' months
    bool reopened_ = false;
};

} // namespace tabel::app

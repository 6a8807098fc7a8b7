/*
 * Shows laid-out report pages in Qt's print preview dialog and offers a toolbar action that saves
 * the same pages as a PDF. The printer is set to the report's own paper and orientation with no
 * margins, so each page is painted at the scale of its millimetre layout. Paper choices in the
 * dialog are hidden, and the initial fit mode follows the definition's previewWholePage flag.
 */
#include "report_engine/preview.h"

#include "core/files.h"
#include "ui/guard.h"
#include "ui/prompter.h"

#include <QAction>
#include <QGuiApplication>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace tabel::report {

void preview(ui::Prompter& prompter, const Definition& definition, const std::vector<Page>& pages, const QString& title,
    QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    // Full page with zero margins puts the painter's origin at the paper's corner, which the
    // layout's millimetre coordinates assume.
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(
        QPageSize(definition.paper), definition.orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(title);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        QPainter painter(target);
        // Device pixels per millimetre across the page; e.g. a target 2480 pixels wide on 210 mm
        // paper gives about 11.8.
        const double pixelsPerMm = target->width() / definition.pageSize().width();
        for (size_t i = 0; i < pages.size(); ++i) {
            // The printer already stands on a page when painting starts, so a new page is opened
            // only between pages.
            if (i > 0)
                target->newPage();
            paint(pages[i], painter, pixelsPerMm);
        }
    });
    if (auto* bar = dialog.findChild<QToolBar*>()) {
        QAction* pdf = bar->addAction(u"Сохранить в PDF…"_s);
        QObject::connect(pdf, &QAction::triggered, &dialog, ui::guard(prompter, [&] {
            const QString path = prompter.saveFileName(u"Сохранить отчёт"_s, title + u".pdf"_s, u"PDF (*.pdf)"_s);
            QString error;
            // An empty path means the save dialog was cancelled, and nothing is written or
            // reported.
            if (!path.isEmpty() && !savePdf(definition, pages, path, title, &error))
                prompter.message(notWritten(path, error), u"Ошибка"_s, ui::ErrorOk);
        }));
    }
    // The dialog's own preview widget is looked up by type; without one the fit mode is left as Qt
    // sets it.
    if (auto* view = dialog.findChild<QPrintPreviewWidget*>()) {
        if (definition.previewWholePage)
            view->fitInView();
        else
            view->fitToWidth();
    }
    for (QAction* action : dialog.findChildren<QAction*>()) {
        const QString name = action->objectName();
        // Pages are laid out for the report's own paper: another paper or orientation would
        // show and print them mis-scaled, so those choices are not offered.
        if (name == u"portraitAction"_s || name == u"landscapeAction"_s || name == u"pageSetupAction"_s) {
            action->setVisible(false);
            action->setEnabled(false);
        }
        // the fit button shown pressed is the fit in force
        if (name == u"fitPageAction"_s)
            action->setChecked(definition.previewWholePage);
        if (name == u"fitWidthAction"_s)
            action->setChecked(!definition.previewWholePage);
    }
    // Fill the screen even where no window manager honours the maximised state.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        dialog.setGeometry(screen->availableGeometry());
    // The maximised state is set after the geometry, so a window manager that honours it still
    // gets it.
    dialog.setWindowState(Qt::WindowMaximized);
    // The lambdas above hold definition, pages, title and prompter by reference, so they are valid
    // only while this call lasts.
    prompter.exec(dialog);
}

} // namespace tabel::report

/*
 * Builds a non-blocking, always-on-top report dialog whose text sits in a scroll area sized to fit
 * it, up to a limit. Open creates a window that deletes itself on close and brings it to the
 * front, and Text reads back what the label holds.
 */
#include "windows/ReportWindow.h"

#include "app/HelpTopics.h"
#include "desktop/HelpKey.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace kelvo::ui {

ReportWindow::ReportWindow(const QString& caption, const QString& text, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint) {
    setObjectName("reportWindow");
    setWindowTitle(caption);
    setMinimumSize(129, 121);
    // The two leading spaces indent only the first line. Plain text format keeps any markup-like
    // characters in a report literal.
    label_ = new QLabel(QStringLiteral("  ") + text);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label_->setTextFormat(Qt::PlainText);
    // A long report scrolls instead of growing past the screen.
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(label_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Room for the bars too: a hint a little short must not hide a line.
    label_->ensurePolished();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QSize wanted = label_->sizeHint() + QSize(24 + bar, 8 + bar);
    scroll->setMinimumSize(wanted.boundedTo(QSize(760, 420)));
    auto* ok = new QPushButton("OK", this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] {
        // Clearing before closing means Text returns an empty string once OK was pressed.
        label_->clear();
        close();
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(scroll);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    // A fixed size constraint makes the dialog take its layout's hint, so the scroll area's
    // minimum decides the window size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    AddHelpKey(*this, help::kNotifications);
}

QString ReportWindow::Text() const {
    return label_->text();
}

ReportWindow* ReportWindow::Open(const QString& caption, const QString& text) {
    auto* window = new ReportWindow(caption, text);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace kelvo::ui

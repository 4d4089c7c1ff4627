#include "windows/ReportWindow.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo::ui {

ReportWindow::ReportWindow(const QString& caption, const QString& text, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("reportWindow");
    setWindowTitle(caption);
    setMinimumSize(129, 121);
    label_ = new QLabel(QStringLiteral("  ") + text, this);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label_->setTextFormat(Qt::PlainText);
    auto* ok = new QPushButton("OK", this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] {
        label_->clear();
        close();
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(label_);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);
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

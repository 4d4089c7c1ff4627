#pragma once

#include "restore/DecryptTool.h"

#include <QDialog>
#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace kelvo::ui {

// "Decrypt archive file": an encrypted archive (.kbc) back to the ZIP it was
// made from, by hand. A view over the core's decryption, which runs off the
// window thread with its progress shown and Cancel stopping it.
class DecryptDialog : public QDialog {
    Q_OBJECT
public:
    // input: the selected task's newest container, or empty.
    DecryptDialog(const QString& input, QWidget* parent);
    ~DecryptDialog() override;

    bool Decrypting() const { return worker_.joinable(); }

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Decrypt();
    void Poll();
    void Ended(const DecryptOutcome& outcome);
    void SetBusy(bool busy);

    QLineEdit *input_, *output_, *password_;
    QPushButton *browseInput_, *browseOutput_, *showPassword_, *decrypt_;
    QProgressBar* bar_;
    QLabel* status_;
    QTimer* timer_;
    std::thread worker_;
    std::atomic<bool> stop_{false}, done_{false};
    std::atomic<uint64_t> doneBytes_{0}, totalBytes_{0};
    DecryptOutcome outcome_;
};

} // namespace kelvo::ui

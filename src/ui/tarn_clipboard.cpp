#include "ui/tarn_clipboard.h"

#include "ui/list_style.h"

#include <QAction>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>

namespace selvane::ui {

TTarnClipboard::TTarnClipboard(QWidget* parent) : QMainWindow(parent) {
    setObjectName("TarnClipboard");
    setWindowTitle("Selvane - Clipboard");
    menuBar()->setObjectName("MainMenu1");
    File1 = menuBar()->addMenu("&File");
    File1->setObjectName("File1");
    Clear1 = File1->addAction("&Clear");
    Clear1->setObjectName("Clear1");
    Clear1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));

    MemoClip = new QPlainTextEdit(this);
    MemoClip->setObjectName("MemoClip");
    MemoClip->setFont(list_font());
    MemoClip->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoClip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setCentralWidget(MemoClip);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    setStatusBar(StatusBar1);

    resize(489, 226);
    setMinimumSize(200, 100);
    connect(Clear1, &QAction::triggered, this, &TTarnClipboard::Clear1Click);
}

void TTarnClipboard::append_line(const QString& text) {
    MemoClip->appendPlainText(text);
}

QString TTarnClipboard::text() const {
    return MemoClip->toPlainText();
}

void TTarnClipboard::Clear1Click() {
    MemoClip->clear();
}

} // namespace selvane::ui

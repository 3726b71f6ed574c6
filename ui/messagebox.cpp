#include "messagebox.h"

#include <QMessageBox>

void MessageBoxSink::show(const Message &message)
{
    QMessageBox box(QMessageBox::NoIcon, message.title, message.text, QMessageBox::Ok, m_parent);
    box.exec();
}

bool MessageBoxSink::ask(const Message &question)
{
    QMessageBox box(QMessageBox::NoIcon, question.title, question.text, QMessageBox::Yes | QMessageBox::No, m_parent);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

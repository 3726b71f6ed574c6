#include "messagebox.h"

#include <QMessageBox>

void MessageBoxSink::show(const Message &message)
{
    QMessageBox box(QMessageBox::NoIcon, message.title, message.text, QMessageBox::Ok, m_parent);
    box.exec();
}

namespace {

bool askWithDefault(const Message &question, QWidget *parent, QMessageBox::StandardButton answer)
{
    QMessageBox box(QMessageBox::NoIcon, question.title, question.text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(answer);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

bool MessageBoxSink::ask(const Message &question)
{
    return askWithDefault(question, m_parent, QMessageBox::No);
}

bool MessageBoxSink::offer(const Message &question)
{
    return askWithDefault(question, m_parent, QMessageBox::Yes);
}

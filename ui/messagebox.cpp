#include "messagebox.h"

#include <QMessageBox>

void MessageBoxSink::show(const Message &message)
{
    QMessageBox box(QMessageBox::NoIcon, message.title, message.text, QMessageBox::Ok, m_parent);
    box.exec();
}

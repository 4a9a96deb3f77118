/*
 * Blocks the caller in a modal box until it is dismissed.
 */
#include "widgets/plainmessagebox.h"

#include <QMessageBox>

void showPlainInformation(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    // Must precede exec(), which shows the text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

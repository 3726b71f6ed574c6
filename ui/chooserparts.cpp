#include "chooserparts.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace chooser {

namespace {

// Half an icon per level, as a tree indents, but the deepest level (the last row's: the
// folder's own sub-folders) never further than a quarter of the list: a Wine prefix's
// drive_c is six levels down, and its folders' names need the room.
int indentOf(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const int level = index.data(levelRole).toInt();
    const QAbstractItemModel *model = index.model();
    const int deepest = model->index(model->rowCount() - 1, 0).data(levelRole).toInt();
    if (level <= 0 || deepest <= 0)
        return 0;
    const int room = option.widget ? option.widget->width() / 4 : option.decorationSize.width() * 2;
    return level * std::max(1, std::min(option.decorationSize.width() / 2, room / deepest));
}

class WholeNameRows : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem indented = option;
        indented.rect.setLeft(option.rect.left() + indentOf(option, index));
        QStyledItemDelegate::paint(painter, indented, index);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = wholeSize(option, index);
        size.setHeight(std::max(size.height(), option.fontMetrics.height() + 2));
        // No wider than the list: the name is then shortened in its middle instead of the
        // list's edge cutting it.
        if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
            size.setWidth(std::min(size.width(), view->viewport()->width()));
        return size;
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (event->type() == QEvent::ToolTip && index.isValid()
            && wholeSize(option, index).width() > option.rect.width()) {
            QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view->viewport(), option.rect);
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    QSize wholeSize(const QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(indentOf(option, index), 0);
    }
};

} // namespace

void showWholeNames(QListWidget *list)
{
    list->setItemDelegate(new WholeNameRows(list));
    list->setTextElideMode(Qt::ElideMiddle);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A vertical scroll bar that comes or goes changes the room for the names.
    list->setResizeMode(QListView::Adjust);
}

void showWholeNames(QComboBox *drives)
{
    QAbstractItemView *view = drives->view();
    view->setTextElideMode(Qt::ElideMiddle);
    const auto fit = [drives, view] {
        view->setMinimumWidth(std::max(drives->width(), view->sizeHintForColumn(0) + view->verticalScrollBar()->sizeHint().width()));
    };
    const auto explain = [drives](int index) {
        const QString folder = drives->itemData(index, Qt::ToolTipRole).toString();
        drives->setToolTip(index < 0 ? QString() : drives->itemText(index) + (folder.isEmpty() ? QString() : u'\n' + folder));
    };
    fit();
    explain(drives->currentIndex());
    QObject::connect(drives, &QComboBox::currentIndexChanged, drives, explain);
}

int ElidedComboBox::faceWidth() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style draws the text in the edit field, a pixel in from either side.
    return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this).width() - 2;
}

QString ElidedComboBox::faceText() const
{
    const QString whole = currentText();
    const int width = faceWidth();
    if (fontMetrics().horizontalAdvance(whole) <= width)
        return whole;
    const QString brief = currentData(shortLabelRole).toString();
    return fontMetrics().elidedText(brief.isEmpty() ? whole : brief, Qt::ElideMiddle, width);
}

void ElidedComboBox::paintEvent(QPaintEvent *)
{
    // As the drop-down list paints itself, with the face's text and without the icon.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = faceText();
    option.currentIcon = QIcon();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void showWholeText(QLineEdit *box)
{
    QObject::connect(box, &QLineEdit::textChanged, box, &QLineEdit::setToolTip);
}

} // namespace chooser

/*
 * Collects, for each visible label, push button, check box, group box and tab of a shown window,
 * the rectangle its letters need and the rectangle left visible to them, both in window
 * coordinates. captions gathers the widgets, including those on every page of each tab widget, and
 * hands each to a builder for its kind. The builder asks the label or the style for the text area
 * and measures the letters there with letters. It then passes both to caption, which moves them
 * into window coordinates and clips the area with visiblePart. fits compares the two rectangles.
 * captions switches the tab pages while gathering and sets each tab widget back to its current
 * page afterwards.
 */
#include "caption_room.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>

namespace caption_room {

namespace {

// The window's part of a widget rectangle: cut by the widget and every widget around it.
QRect visiblePart(QWidget *widget, const QRect &rect, QWidget *window)
{
    // Each ancestor below the window cuts the rectangle to its own geometry. Example: a rect of
    // width 100 at window x 10, inside a parent at x 0 with width 80, keeps x 10 to 79, width 70.
    QRect visible = rect.translated(widget->mapTo(window, QPoint(0, 0)));
    for (QWidget *w = widget; w && w != window; w = w->parentWidget())
        visible &= QRect(w->mapTo(window, QPoint(0, 0)), w->size());
    // Clipping by the window's own rect comes last, for widgets that lie beyond its edges.
    return visible & window->rect();
}

// The lines of a plain text as drawn into `width`, without the trailing blanks that show nothing.
QStringList textLines(const QFont &font, const QString &text, int width, bool wrap)
{
    QStringList lines;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        // Unwrapped text gives one line per newline, however wide.
        if (!wrap) {
            lines << paragraph;
            continue;
        }
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Each line gets the whole width, so the layout breaks words at the same width the
            // text area offers.
            line.setLineWidth(width);
            lines << paragraph.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
    }
    // A wrapped line keeps the space it broke at; trimming it keeps horizontalAdvance from
    // counting blank advance as letters.
    for (QString &line : lines)
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
    return lines;
}

// Where a plain text drawn into `area` puts its letters: across, the advance of its widest line, as
// the text is laid out; down, from the top of the capitals of the first line to the baseline of the
// last, as the painter places them. A font keeps room for accents above its capitals and for
// descenders below the baseline; trimming those edges leaves the letters readable, cutting their
// bodies or a whole line does not.
QRect letters(const QFont &font, const QRect &area, Qt::Alignment align, const QString &text, bool wrap)
{
    const QFontMetricsF fm(font);
    const QStringList lines = textLines(font, text, area.width(), wrap);
    int width = 0;
    for (const QString &line : lines)
        width = qMax(width, qRound(fm.horizontalAdvance(line)));
    // One line's ascent and descent plus a line spacing for each further line. Example: ascent 11,
    // descent 3, spacing 15 and three lines give 44.
    const qreal height = fm.ascent() + fm.descent() + (lines.size() - 1) * fm.lineSpacing();
    qreal offset = 0;
    // Top alignment needs no offset. Bottom and centre alignment shift the block by the spare
    // height, which goes negative when the text is taller than the area.
    if (align & Qt::AlignBottom)
        offset = area.height() - height;
    else if (align & Qt::AlignVCenter)
        offset = (area.height() - height) / 2;
    const int firstBaseline = qRound(area.top() + offset + fm.ascent());
    const int lastBaseline = qRound(area.top() + offset + fm.ascent() + (lines.size() - 1) * fm.lineSpacing());
    // The height of 1 is only a placeholder; alignedRect is used here to place the widest line
    // across the area.
    const QRect across = QStyle::alignedRect(Qt::LeftToRight, align, QSize(width, 1), area);
    // The top is cap height above the first baseline, and the bottom is one pixel above the last
    // baseline. Example: area top 0, ascent 11, cap height 8 and one line give rows 3 to 10.
    return QRect(QPoint(across.left(), firstBaseline - qRound(fm.capHeight())),
                 QPoint(across.right(), lastBaseline - 1));
}

// The needed rect is only moved into window coordinates, never clipped, so letters outside the
// visible room make fits fail.
Caption caption(QWidget *widget, QWidget *window, const QString &name, const QString &text,
                const QRect &neededInWidget, const QRect &areaInWidget)
{
    return {name, text, widget->font(), neededInWidget.translated(widget->mapTo(window, QPoint(0, 0))),
            visiblePart(widget, areaInWidget, window)};
}

// The text area of a label, as the label itself computes it from frame, margin and indent.
QRect labelArea(const QLabel *label)
{
    // contentsRect already excludes the frame; the margin is then removed from every side.
    QRect area = label->contentsRect();
    const int margin = label->margin();
    area.adjust(margin, margin, -margin, -margin);
    int indent = label->indent();
    // A negative indent on a framed label becomes half the width of an 'x' minus the margin.
    // Example: an advance of 7 and margin 0 give 3.
    if (indent < 0 && label->frameWidth())
        indent = label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin;
    if (indent > 0) {
        // The indent trims only the sides the alignment names; visualAlignment turns leading and
        // trailing alignment into left and right for the layout direction.
        const Qt::Alignment align = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
        if (align & Qt::AlignLeft)
            area.setLeft(area.left() + indent);
        if (align & Qt::AlignRight)
            area.setRight(area.right() - indent);
        if (align & Qt::AlignTop)
            area.setTop(area.top() + indent);
        if (align & Qt::AlignBottom)
            area.setBottom(area.bottom() - indent);
    }
    return area;
}

Caption labelCaption(QLabel *label, QWidget *window)
{
    const QRect area = labelArea(label);
    const Qt::Alignment align = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
    // Auto text counts as rich when Qt::mightBeRichText guesses markup.
    const bool rich = label->textFormat() == Qt::RichText
                      || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (!rich)
        return caption(label, window, label->objectName(), label->text(),
                       letters(label->font(), area, align, label->text(), label->wordWrap()), area);

    // Markup may widen the text (bold, sizes): across, the document's own width counts.
    QTextDocument document;
    document.setDefaultFont(label->font());
    // With no document margin, idealWidth measures the text alone.
    document.setDocumentMargin(0);
    document.setHtml(label->text());
    if (label->wordWrap())
        document.setTextWidth(area.width());
    // Down, the plain text in the label's font decides the extent, the same as for a plain label.
    const QRect plain = letters(label->font(), area, align, document.toPlainText(), label->wordWrap());
    // Across, the document's ideal width is rounded up and aligned in the area.
    const QRect across = QStyle::alignedRect(Qt::LeftToRight, align, QSize(qCeil(document.idealWidth()), 1), area);
    const QRect needed(QPoint(across.left(), plain.top()), QPoint(across.right(), plain.bottom()));
    return caption(label, window, label->objectName(), label->text(), needed, area);
}

Caption buttonCaption(QAbstractButton *button, QWidget *window)
{
    // The option is filled as the button fills it for painting, so the style returns the contents
    // rect the text is drawn in.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    const bool checkBox = qobject_cast<QCheckBox *>(button);
    if (auto *push = qobject_cast<QPushButton *>(button)) {
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        if (push->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
    }
    const QRect area = button->style()->subElementRect(
        checkBox ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents, &option, button);
    // Check-box text sits left and vertically centred; push-button text is centred both ways.
    // Neither wraps.
    const Qt::Alignment align = checkBox ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
    return caption(button, window, button->objectName(), button->text(),
                   letters(button->font(), area, align, button->text(), false), area);
}

Caption groupBoxCaption(QGroupBox *box, QWidget *window)
{
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    // Frame widths are set by hand, since the style measures the label from this option alone.
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = Qt::Alignment(box->alignment());
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    // A checkable box asks for its check-box sub-control too, so the label rect is placed beside
    // it.
    if (box->isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (box->isFlat())
        option.features |= QStyleOptionFrame::Flat;
    const QRect area = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    return caption(box, window, box->objectName(), box->title(),
                   letters(box->font(), area, Qt::AlignCenter, box->title(), false), area);
}

QVector<Caption> tabCaptions(QTabBar *bar, QWidget *window)
{
    QVector<Caption> tabs;
    // Tabs are named after the bar's parent, usually the tab widget, with the index appended, e.g.
    // "tabWidget#2".
    const QString owner = bar->parentWidget() ? bar->parentWidget()->objectName() : bar->objectName();
    for (int i = 0; i < bar->count(); ++i) {
        QStyleOptionTab option;
        option.initFrom(bar);
        option.rect = bar->tabRect(i);
        option.text = bar->tabText(i);
        option.shape = bar->shape();
        option.iconSize = bar->iconSize();
        // Only the current tab carries State_Selected, as the bar has it.
        if (i == bar->currentIndex())
            option.state |= QStyle::State_Selected;
        const QRect area = bar->style()->subElementRect(QStyle::SE_TabBarTabText, &option, bar);
        tabs << caption(bar, window, owner + "#" + QString::number(i), option.text,
                        letters(bar->font(), area, Qt::AlignCenter, option.text, false), area);
    }
    return tabs;
}

QList<QWidget *> shownWidgets(QWidget *window)
{
    QList<QWidget *> shown;
    // isVisible is false for any widget with a hidden ancestor, so only the current page of each
    // tab widget contributes.
    for (QWidget *w : window->findChildren<QWidget *>())
        if (w->isVisible())
            shown << w;
    return shown;
}

} // namespace

bool Caption::fits() const
{
    // QRect::contains fails for an empty room, so a caption whose widget is wholly hidden never
    // fits.
    return room.contains(needed);
}

QVector<Caption> captions(QWidget *window)
{
    // Pages of a tab widget show one at a time: visit each.
    QList<QWidget *> widgets = shownWidgets(window);
    // The whole window is searched again for each page, so the same widgets appear several times;
    // the seen set drops the repeats.
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>()) {
        const int current = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            widgets << shownWidgets(window);
        }
        // Restoring the index leaves the window on the page it showed before.
        tabs->setCurrentIndex(current);
    }

    QVector<Caption> found;
    QSet<QWidget *> seen;
    for (QWidget *w : widgets) {
        if (seen.contains(w))
            continue;
        seen.insert(w);
        if (auto *label = qobject_cast<QLabel *>(w)) {
            // Labels without text, such as pictures, are skipped.
            if (!label->text().isEmpty())
                found << labelCaption(label, window);
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            // Only push buttons and check boxes among the buttons get captions; other button kinds
            // are passed over.
            if (!button->text().isEmpty() && (qobject_cast<QPushButton *>(w) || qobject_cast<QCheckBox *>(w)))
                found << buttonCaption(button, window);
        } else if (auto *box = qobject_cast<QGroupBox *>(w)) {
            if (!box->title().isEmpty())
                found << groupBoxCaption(box, window);
        } else if (auto *bar = qobject_cast<QTabBar *>(w)) {
            found << tabCaptions(bar, window);
        }
    }
    return found;
}

} // namespace caption_room

#include "features/files/ui/FilesTextView.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QShortcut>
#include <QTextBlock>
#include <QVBoxLayout>

#include "design/VarnuFont.h"
#include "design/ui/Themed.h"

namespace varnu {

namespace {
constexpr qreal kMonoPoints = 11;
constexpr int kGutterPad = 8;
constexpr int kFindPadX = 12;
constexpr int kFindPadY = 6;
}  // namespace

class FilesTextView::Gutter : public QWidget {
public:
    explicit Gutter(QPlainTextEdit* editor) : QWidget(editor), m_editor(editor) {}

    int widthFor(int blocks) const {
        int digits = 1;
        for (int n = std::max(1, blocks); n >= 10; n /= 10)
            ++digits;
        return 2 * kGutterPad + fontMetrics().horizontalAdvance(QString(digits, u'9'));
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPlainTextEdit* m_editor;
};

class FilesTextView::Editor : public QPlainTextEdit {
public:
    explicit Editor(QWidget* parent) : QPlainTextEdit(parent) {
        setObjectName(QStringLiteral("filesTextView"));
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setLineWrapMode(QPlainTextEdit::NoWrap);
        setFrameShape(QFrame::NoFrame);
        setFont(VarnuFont::monospace(kMonoPoints));
        m_gutter = new Gutter(this);
        m_gutter->setFont(font());
        connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { fitGutter(); });
        connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
            if (dy)
                m_gutter->scroll(0, dy);
            else
                m_gutter->update(0, rect.y(), m_gutter->width(), rect.height());
        });
        recolour();
        followTheme(this, [this] { recolour(); });
        fitGutter();
    }

    // The gutter paints the numbers of the blocks in view, reading the editor's geometry.
    void paintNumbers(QPainter& p, const QRect& area) {
        const Palette& pal = currentPalette();
        p.fillRect(area, pal.bgQuiet);
        p.setPen(pal.bgLine);
        p.drawLine(m_gutter->width() - 1, area.top(), m_gutter->width() - 1, area.bottom());
        p.setPen(pal.textFaint);
        QTextBlock block = firstVisibleBlock();
        int top = int(blockBoundingGeometry(block).translated(contentOffset()).top());
        while (block.isValid() && top <= area.bottom()) {
            const int height = int(blockBoundingRect(block).height());
            if (block.isVisible() && top + height >= area.top())
                p.drawText(0, top, m_gutter->width() - kGutterPad, height,
                           Qt::AlignRight | Qt::AlignTop, QString::number(block.blockNumber() + 1));
            block = block.next();
            top += height;
        }
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QPlainTextEdit::resizeEvent(event);
        const QRect r = contentsRect();
        m_gutter->setGeometry(r.left(), r.top(), m_gutter->widthFor(blockCount()), r.height());
    }

private:
    void fitGutter() {
        setViewportMargins(m_gutter->widthFor(blockCount()), 0, 0, 0);
        const QRect r = contentsRect();
        m_gutter->setGeometry(r.left(), r.top(), m_gutter->widthFor(blockCount()), r.height());
    }
    void recolour() {
        const Palette& pal = currentPalette();
        QPalette qp = palette();
        qp.setColor(QPalette::Base, pal.bgSoft);
        qp.setColor(QPalette::Text, pal.text);
        qp.setColor(QPalette::Highlight, pal.selection);
        qp.setColor(QPalette::HighlightedText, pal.text);
        setPalette(qp);
        m_gutter->update();
    }

    Gutter* m_gutter;
};

void FilesTextView::Gutter::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    static_cast<FilesTextView::Editor*>(m_editor)->paintNumbers(p, event->rect());
}

FilesTextView::FilesTextView(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_findBar = new QWidget(this);
    auto* row = new QHBoxLayout(m_findBar);
    row->setContentsMargins(kFindPadX, kFindPadY, kFindPadX, kFindPadY);
    m_find = new QLineEdit(m_findBar);
    m_find->setObjectName(QStringLiteral("filesFind"));
    m_find->setPlaceholderText(QStringLiteral("Find in this file"));
    m_find->setAccessibleName(QStringLiteral("Find in this file"));
    m_find->setClearButtonEnabled(true);
    colourTextInput(m_find);
    followTheme(m_find, [this] { colourTextInput(m_find); });
    row->addWidget(m_find);
    m_findBar->hide();
    column->addWidget(m_findBar);
    m_editor = new Editor(this);
    column->addWidget(m_editor, 1);

    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] { openFind(); });
    connect(m_find, &QLineEdit::returnPressed, this,
            [this] { findNext(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier); });
    connect(m_find, &QLineEdit::textChanged, this, [this] {
        // Each edit searches again from the top.
        QTextCursor start = m_editor->textCursor();
        start.movePosition(QTextCursor::Start);
        m_editor->setTextCursor(start);
        findNext();
    });
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), m_find);
    close->setContext(Qt::WidgetShortcut);
    connect(close, &QShortcut::activated, this, [this] {
        m_findBar->hide();
        m_editor->setFocus();
    });
}

void FilesTextView::setText(const QString& text) {
    // The line feed that ends the last line starts no line of its own.
    m_editor->setPlainText(text.endsWith(u'\n') ? text.chopped(1) : text);
}

void FilesTextView::openFind() {
    m_findBar->show();
    m_find->setFocus();
    m_find->selectAll();
}

bool FilesTextView::findNext(bool backwards) {
    const QString needle = m_find->text();
    if (needle.isEmpty())
        return false;
    const QTextDocument::FindFlags flags =
        backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    if (m_editor->find(needle, flags))
        return true;
    // Wrap around once.
    QTextCursor wrap = m_editor->textCursor();
    wrap.movePosition(backwards ? QTextCursor::End : QTextCursor::Start);
    m_editor->setTextCursor(wrap);
    return m_editor->find(needle, flags);
}

}  // namespace varnu

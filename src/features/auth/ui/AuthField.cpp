/*
 * Stacks a label, an input and two text lines that share one place below it, the hint and the
 * error. Each setter works out the hint's visibility from `m_hasHint` and the state of the error,
 * so at most one of the two shows, whichever is set first.
 */
#include "features/auth/ui/AuthField.h"

#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/ThemedLabel.h"
#include "design/ui/VarnuField.h"

namespace varnu {

AuthField::AuthField(const QString& label, QWidget* input, QWidget* parent)
    : QWidget(parent),
      m_label(new ThemedLabel(label, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body),
                              Role::TextMid, this)),
      m_input(input),
      m_hint(new StyledText(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption),
                            Role::TextDim, this)),
      m_error(new StyledText(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption),
                             Role::Danger, this)) {
    auto* layout = BareBox::columnOf(this, Spacing::s);
    layout->addWidget(m_label);
    layout->addWidget(m_input);
    layout->addWidget(m_hint);
    layout->addWidget(m_error);
    m_label->setBuddy(m_input);
    // A VarnuField gets the label through its own setter; other widgets take it as their
    // accessible name directly.
    if (auto* field = qobject_cast<VarnuField*>(m_input))
        field->setFieldName(label);
    else
        m_input->setAccessibleName(label);
    m_hint->setObjectName(QStringLiteral("hint"));
    m_hint->hide();
    m_error->setObjectName(QStringLiteral("fieldError"));
    m_error->hide();
}

void AuthField::setHint(const std::optional<QString>& hint, std::optional<Role> role) {
    m_hint->setBaseRole(role.value_or(Role::TextDim));
    // Kept apart from visibility, because an error can hide a hint that is still set; `hint()`
    // goes by this flag and still returns it then.
    m_hasHint = hint.has_value();
    if (hint)
        m_hint->setText(*hint);
    // An error takes the hint's place while it shows: the form keeps its height.
    m_hint->setVisible(m_hasHint && m_error->isHidden());
}

std::optional<QString> AuthField::hint() const {
    if (!m_hasHint)
        return std::nullopt;
    return m_hint->plainText();
}

void AuthField::setError(const std::optional<QString>& error) {
    if (error)
        m_error->setText(*error);
    // Presence decides, not content: an error with empty text still counts and takes the hint's
    // place.
    m_error->setVisible(error.has_value());
    m_error->setAccessibleName(error.value_or(QString()));
    // With the hint "8 or more" set, `setError("Too short")` hides it and `setError(nullopt)`
    // shows it again, with no new `setHint` call.
    m_hint->setVisible(m_hasHint && !error);
}

std::optional<QString> AuthField::error() const {
    if (m_error->isHidden())
        return std::nullopt;
    return m_error->plainText();
}

}  // namespace varnu

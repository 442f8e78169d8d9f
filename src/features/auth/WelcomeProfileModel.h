#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <optional>

#include "features/auth/AuthFormModel.h"

namespace varnu {

struct CompleteProfileRequest;

// The profile and consent gate: names, optional company and role, both agreements, one
// save, then the reload that should report the profile complete. The root view leaves the
// gate when it does; this model never navigates.
class WelcomeProfileModel : public AuthFormModel {
    Q_OBJECT
public:
    enum class Field { first, last, company, role };

    explicit WelcomeProfileModel(AuthService& service, QObject* parent = nullptr);

    QString text(Field field) const;
    bool acceptedTerms() const { return m_terms; }
    bool acceptedPrivacy() const { return m_privacy; }
    bool savedButStillGated() const { return m_stillGated; }
    bool canSubmit() const;
    // Why Continue is disabled, when it is and nothing runs.
    std::optional<QString> blocker() const;
    // The signed-in user's address, or "this account".
    QString email() const;

    // Fills the fields from the signed-in user once per user id; what was typed for the
    // same user stays. Consent always starts unticked.
    void seed();
    void setText(Field field, const QString& text);
    void setAcceptedTerms(bool on);
    void setAcceptedPrivacy(bool on);
    void submit();
    void signOut();

    // What a save sends for the current fields.
    CompleteProfileRequest request() const;

private:
    QCoro::Task<> runSave(CompleteProfileRequest request);

    QString m_fields[4];
    bool m_terms = false;
    bool m_privacy = false;
    bool m_stillGated = false;
    std::optional<QString> m_seededFor;
};

}  // namespace varnu

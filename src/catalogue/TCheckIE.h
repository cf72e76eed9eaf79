#pragma once

#include <QString>

// State registration numbers (inscrição estadual) by the rule of each of the 27 states, and the
// display mask of each state.
class TCheckIE
{
public:
    // Blanks, digits, '.', '-', '/' and '_' are allowed (and for SP a leading 'P'); only the digits
    // (and the 'P') count. An empty number is valid; one made of a single repeated character, or
    // one for an unknown state, is not.
    bool IsValid(const QString& aIE, const QString& aUF);
    // The input mask of the state ('9' for a digit); empty for an empty or unknown state.
    QString GetMask(const QString& aUF) const;

private:
    QString FIE;
    QString FUF;
};

// The new-customer window's check of the state registration box.
bool ValidateStateRegistration(const QString& text, const QString& state);

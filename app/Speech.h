#pragma once

#include <QString>

// Saying words aloud.  The real program speaks through the desktop's speech
// service; tests pass a fake that records what it was asked to say.  No
// call may block the window: say() starts speaking and returns, a new say()
// stops whatever is still being said, and without a speech service every
// call does nothing.
class Speech
{
public:
    virtual ~Speech() = default;

    // Starts saying `text` with a voice for `locale` ("en", "de",
    // "pt_BR"); stops what is being said first.  Only stops when `text`
    // is blank or unavailable(locale) is not empty.
    virtual void say(const QString &text, const QString &locale) = 0;
    // Stops what is being said, if anything.
    virtual void stop() = 0;
    // Empty when a voice for `locale` can speak; otherwise why not, in
    // words for the status bar or a tooltip ("No speech service is
    // running.", "No voice speaks Greek.").
    virtual QString unavailable(const QString &locale) const = 0;
    // True while a screen reader runs on the desktop: speaking is then off
    // until the learner turns it on, so that the two never talk at once.
    virtual bool screenReaderActive() const = 0;
};

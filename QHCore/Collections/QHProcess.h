#pragma once
// Which of our programs this process is: the application, or the intents helper that runs
// actions without it and only reads what the application shares. Each program's entry point
// says so before anything else; a process that says nothing is the application.

class QHProcess {
public:
    enum class Role { application, intentsExtension };

    static Role role();
    static void setRole(Role role);

    // True in the intents helper.
    static bool isAppExtension() { return role() == Role::intentsExtension; }
};

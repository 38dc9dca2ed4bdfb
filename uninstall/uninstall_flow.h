#pragma once
// What the uninstaller does, without a window: the day count, the progress
// animation's steps, the removal script and the feedback post. The window
// (CMainDlg) forwards its events here and shows what the flow asks for
// through UninstallView.
#include <string>

// The feedback form as the user left it.
struct FeedbackAnswers {
    bool changeError = false;
    bool repeatMore = false;
    bool unchangedIP = false;
    std::wstring otherReason;
    std::wstring contact;
};

// The bar's position when the animation starts, and again after it.
constexpr int kFirstProgressPosition = 5;

class UninstallView {
public:
    virtual void ShowPage(int page) = 0;  // 1 keep or go on, 2 the animation, 3 the form
    virtual void ShowDays(const std::wstring& days) = 0;
    virtual void ShowProgress(int position) = 0;
    virtual void StartTicks() = 0;  // Tick() every 100 ms until StopTicks()
    virtual void StopTicks() = 0;
    virtual FeedbackAnswers ReadForm() = 0;
    virtual void Close() = 0;

protected:
    ~UninstallView() = default;
};

class UninstallFlow {
public:
    UninstallFlow(std::string programFolder, UninstallView& view);

    void Start();       // the record's day count; without one the text stays "很多"
    void GoOn();        // page 2 and the animation
    void Tick();        // 5, 10, ... 100, then the form page
    void SayGoodbye();  // removal, the form posted once, close
    void Close();       // removal only once the form page is shown, close
    void Keep();        // close, nothing else

private:
    std::string m_programFolder;
    UninstallView& m_view;
    int m_nProgress;  // position the bar takes at the next tick
    int m_page = 1;
};

#include <gtest/gtest.h>

#include <QApplication>

#if defined(__SANITIZE_THREAD__)
#define HALVERNP_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define HALVERNP_UNDER_TSAN 1
#endif
#endif

#ifdef HALVERNP_UNDER_TSAN
// Stop at the first race, and leave Qt's own internals to the suppressions
// file; TSAN_OPTIONS in the environment still adds to this.
extern "C" const char* __tsan_default_options() {
    return "halt_on_error=1:second_deadlock_stack=1:suppressions=" HALVERNP_TSAN_SUPPRESSIONS;
}
#endif

// The window's tests need a QApplication; without a display they run on the
// offscreen platform, also when the test runner only lists them.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef _WIN32
    // On Windows the offscreen platform has no fonts but the files in
    // QT_QPA_FONTDIR: without them every text is measured in a stand-in face
    // no window shows. The system's font folder is what the windows platform
    // draws from.
    if (!qEnvironmentVariableIsSet("QT_QPA_FONTDIR"))
        qputenv("QT_QPA_FONTDIR", qgetenv("WINDIR") + "\\Fonts");
#endif
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

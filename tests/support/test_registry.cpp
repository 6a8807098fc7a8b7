#include "support/test_registry.h"

#include "app/language.h"
#include "os/os.h"

#include <QApplication>
#include <QMetaMethod>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

namespace tabel::test {
namespace {

std::vector<TestFactory>& registry()
{
    static std::vector<TestFactory> factories;
    return factories;
}

// The test functions of a class, as QTest runs them.
QSet<QByteArray> functionsOf(const QObject& test)
{
    static const QSet<QByteArray> fixtures = { "initTestCase", "cleanupTestCase", "init", "cleanup" };
    QSet<QByteArray> names;
    const QMetaObject* meta = test.metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        if (m.methodType() == QMetaMethod::Slot && m.access() == QMetaMethod::Private && m.parameterCount() == 0
            && !m.name().endsWith("_data") && !fixtures.contains(m.name()))
            names.insert(m.name());
    }
    return names;
}

// The words of the command line that name test functions ("function" or "function:tag"), by
// their place; the values of QTest's options are not among them.
std::vector<int> functionWords(int argc, char** argv)
{
    static const QSet<QByteArray> withValue = { "-o", "-maxwarnings", "-eventdelay", "-keydelay", "-mousedelay",
        "-repeat", "-seed", "-platform", "-iterations", "-median", "-minimumvalue", "-minimumtotal" };
    std::vector<int> places;
    for (int i = 1; i < argc; ++i) {
        const QByteArray word(argv[i]);
        if (withValue.contains(word))
            ++i;
        else if (!word.startsWith('-'))
            places.push_back(i);
    }
    return places;
}

QByteArray functionName(const char* word)
{
    const QByteArray w(word);
    const qsizetype colon = w.indexOf(':');
    return colon < 0 ? w : w.left(colon);
}

} // namespace

bool registerTest(TestFactory factory)
{
    registry().push_back(std::move(factory));
    return true;
}

int runRegisteredTests(int argc, char** argv)
{
    // QtTest rethrows an exception that escaped a test function; its abort handler can then spin
    // for ever. Fail the whole executable at once instead.
    std::set_terminate([] {
        std::fputs("test: ended by an exception that escaped a test function\n", stderr);
        std::_Exit(3);
    });
    // headless as the program's batch runs are, whatever the environment passed on (Wine passes
    // no QT_ variables to a Windows program)
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // the results on the standard streams, also where Qt would hand them to a debugger (Windows
    // without a console)
    if (qEnvironmentVariableIsEmpty("QT_FORCE_STDERR_LOGGING"))
        qputenv("QT_FORCE_STDERR_LOGGING", "1");
    os::prepareHeadless();
    QApplication app(argc, argv);
    app::speakRussian(app); // the windows under test speak as the program's do
    // Test functions named on the command line run in the classes that have them; the other
    // classes of the executable are left out rather than failing on a name they do not know.
    const std::vector<int> named = functionWords(argc, argv);
    QSet<QByteArray> unknown;
    for (int i : named)
        unknown.insert(functionName(argv[i]));
    int failed = 0;
    for (const TestFactory& make : registry()) {
        const std::unique_ptr<QObject> test = make();
        const QSet<QByteArray> own = functionsOf(*test);
        std::vector<char*> args { argv[0] };
        bool mine = named.empty();
        for (int i = 1; i < argc; ++i) {
            const bool function = std::find(named.begin(), named.end(), i) != named.end();
            if (function && !own.contains(functionName(argv[i])))
                continue;
            mine = mine || function;
            if (function)
                unknown.remove(functionName(argv[i]));
            args.push_back(argv[i]);
        }
        if (!mine)
            continue; // none of its functions is named
        failed += QTest::qExec(test.get(), static_cast<int>(args.size()), args.data());
    }
    for (const QByteArray& name : unknown) {
        std::fprintf(stderr, "test: no test function %s\n", name.constData());
        ++failed;
    }
    return failed;
}

} // namespace tabel::test

int main(int argc, char** argv)
{
    return tabel::test::runRegisteredTests(argc, argv);
}

// Script shell host: shells (TCF_start, TCF_process, TCF_getOutput,
// TCF_stop): attaches threads, constructs config/Shell objects and calls
// their members through JNI. Touches only the host's virtual machine.
#include "tcf_internal.h"

#include "gs.h"

#include <climits>
#include <cstring>

namespace tcf {

namespace {

// Starts, feeds, reads and stops shells, each one a GS_ block that pairs a host with a global
// reference to its Java object. TCF_start counts and registers the record, attaches the thread,
// then has mkShell look up the members and mkArgs build the array the constructor takes.
// TCF_process and TCF_getOutput refuse records that are not live and need a thread that is already
// attached, while TCF_start and TCF_stop attach it themselves. A failed start and a stop both end
// in release, which keeps host->shells and the live records in step.
constexpr const char *kShellClass = "config/Shell";
// Holds because mkArgs drops each argument's string inside its loop; otherwise 20 arguments would
// need 20 references at once.
constexpr jint kLocalRefs = 16;   // local references one call makes at most
constexpr int kNotPassed = 7;     // TCF_process: thread not attached, or line not passed

void traceDetail(const char *format, const char *arg = nullptr) {
    if (GT_query(&trace, 1)) GT_trace(&trace, format, arg);
}

// Prints and clears a pending Java exception; true when there was one.
bool describeException(JNIEnv *env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionDescribe();
    env->ExceptionClear();
    return true;
}

// The calling thread's environment, when it is attached.
JNIEnv *attachedEnv(TCF_Shell *shell) {
    // A JNIEnv is valid on its own thread only, so it is asked for on each call instead of being
    // taken from shell->env. GetEnv does not attach the thread.
    JNIEnv *env = nullptr;
    if (shell->host->vm->GetEnv(reinterpret_cast<void **>(&env), JNI_VERSION_1_2) != JNI_OK) {
        traceDetail("Thread not attached to JVM\n");
        return nullptr;
    }
    return env;
}

// Finds the shell class and its members.
jclass mkShell(JNIEnv *env, TCF_Shell *shell, jmethodID &constructor) {
    // The method IDs go into the record for later calls; the constructor's is needed once and goes
    // back by reference. A failed lookup leaves its Java exception pending, for TCF_start to
    // print. The class returned is a local reference that ends with the caller's frame.
    jclass cls = env->FindClass(kShellClass);
    if (cls == nullptr) {
        traceDetail("Can't find class %s\n", kShellClass);
        return nullptr;
    }
    constructor = env->GetMethodID(cls, "<init>", "([Ljava/lang/String;)V");
    if (constructor == nullptr) {
        traceDetail("Can't find constructor %s(String[])\n", kShellClass);
        return nullptr;
    }
    shell->processLine = env->GetMethodID(cls, "processLine", "(Ljava/lang/String;)I");
    if (shell->processLine == nullptr) {
        traceDetail("Can't find method processLine(String)\n");
        return nullptr;
    }
    shell->getOutput = env->GetMethodID(cls, "getOutput", "(II)Ljava/lang/String;");
    if (shell->getOutput == nullptr) {
        traceDetail("Can't find method getOutput()\n");
        return nullptr;
    }
    shell->exit = env->GetMethodID(cls, "exit", "()V");
    if (shell->exit == nullptr) {
        traceDetail("Can't find method exit()\n");
        return nullptr;
    }
    registerFileDecoder(env);   // before the constructor runs quarnini.tcf
    return cls;
}

// The constructor's argument array: "-f" and the found quarnini.tcf unless
// the host says noInit, then the caller's arguments.
jobjectArray mkArgs(JNIEnv *env, TCF_Host *host, int argc, const char *const *argv) {
    // Collected first because a Java array's length is fixed when it is made: without noInit, the
    // arguments {"a", null} give four elements, "-f", the path, "a" and "".
    std::vector<std::string> args;
    if (host->noInit != 1) {
        const char *init = findFile("quarnini.tcf", host->dirs);
        if (init == nullptr) {
            traceDetail("Can't find file %s\n", "quarnini.tcf");
            return nullptr;
        }
        args.push_back("-f");
        // The path is copied here, since findFile's static buffer lasts only until the next
        // search.
        args.push_back(init);
    }
    for (int i = 0; i < argc; i++) args.push_back(argv[i] != nullptr ? argv[i] : "");
    jclass stringClass = env->FindClass("java/lang/String");
    if (stringClass == nullptr) {
        traceDetail("Can't find Class java/lang/String\n");
        return nullptr;
    }
    jobjectArray array = env->NewObjectArray(static_cast<jsize>(args.size()), stringClass, nullptr);
    if (array == nullptr) {
        traceDetail("Can't create Java array\n");
        return nullptr;
    }
    for (size_t i = 0; i < args.size(); i++) {
        if (GT_query(&trace, 1))
            GT_trace(&trace, "JVM arg[%d] = %s\n", static_cast<int>(i), args[i].c_str());
        jstring arg = javaString(env, args[i].data(), args[i].size());
        if (arg == nullptr) {
            traceDetail("Can't create Java String\n");
            return nullptr;
        }
        env->SetObjectArrayElement(array, static_cast<jsize>(i), arg);
        env->DeleteLocalRef(arg);
    }
    return array;
}

// Releases a shell record: the object (after its exit), the thread when the
// host has no started shell left, the record.
void release(TCF_Shell *shell, JNIEnv *env) {
    // Order matters: exit runs while the object is still referenced, the thread is detached only
    // after the last JNI call, and the record leaves the live list before its memory goes. With
    // two shells started, the first stop takes the count to 1 and stays attached; the second takes
    // it to 0 and detaches the calling thread.
    TCF_Host *host = shell->host;
    host->shells--;
    if (shell->object != nullptr && env != nullptr) {
        env->CallVoidMethod(shell->object, shell->exit);
        if (describeException(env)) GT_assert("tcf", __LINE__);
        env->DeleteGlobalRef(shell->object);
    }
    if (host->shells == 0) host->vm->DetachCurrentThread();
    removeShell(shell);
    GS_free(shell);
}

}  // namespace

}  // namespace tcf

using namespace tcf;

extern "C" {

// Returns null with a text in *error on failure, and leaves *error null on success. A null argv is
// accepted when argc is 0.
TCF_Shell *TCF_start(TCF_Host *host, int argc, const char *const *argv, const char **error) {
    if (error != nullptr) *error = nullptr;
    if (!isLiveHost(host) || argc < 0 || (argc > 0 && argv == nullptr)) {
        if (error != nullptr) *error = "can't create configuration shell";
        return nullptr;
    }
    auto *shell = static_cast<TCF_Shell *>(GS_alloc(sizeof(TCF_Shell)));
    if (shell == nullptr) {
        if (error != nullptr) *error = "out of memory";
        return nullptr;
    }
    shell->host = host;
    // Done before the first step that can fail after the allocation, because release takes both
    // back.
    host->shells++;
    addShell(shell);
    JNIEnv *env = nullptr;
    if (host->vm->AttachCurrentThread(reinterpret_cast<void **>(&env), nullptr) != JNI_OK) {
        release(shell, nullptr);
        if (error != nullptr) *error = "can't attach to the current thread";
        return nullptr;
    }
    shell->env = env;
    jobject object = nullptr;
    if (env->PushLocalFrame(kLocalRefs) == 0) {
        jmethodID constructor = nullptr;
        jclass cls = mkShell(env, shell, constructor);
        jobjectArray args = cls != nullptr ? mkArgs(env, host, argc, argv) : nullptr;
        if (args != nullptr) {
            object = env->NewObject(cls, constructor, args);
            if (object == nullptr) traceDetail("Can't create %s object\n", kShellClass);
        }
        // The local reference ends with the frame popped next, so the global one has to be made
        // first.
        if (object != nullptr) shell->object = env->NewGlobalRef(object);
        env->PopLocalFrame(nullptr);
    }
    if (shell->object == nullptr) {
        // Must come before release, which may make JNI calls of its own. Without a pending
        // exception, as when quarnini.tcf is not found, the general text is used.
        const char *text = describeException(env) ? "exception occured" : "can't create configuration shell";
        release(shell, env);
        if (error != nullptr) *error = text;
        return nullptr;
    }
    return shell;
}

int TCF_process(TCF_Shell *shell, const char *line) {
    if (!isLiveShell(shell) || line == nullptr) return kNotPassed;
    JNIEnv *env = attachedEnv(shell);
    if (env == nullptr) return kNotPassed;
    // A natively attached thread has no Java caller whose return would free local references, so
    // the frame does it for each call.
    if (env->PushLocalFrame(kLocalRefs) != 0) {
        env->ExceptionClear();
        return kNotPassed;
    }
    int status = kNotPassed;
    jstring text = javaString(env, line, std::strlen(line));
    if (text == nullptr) {
        env->ExceptionClear();
    } else {
        status = env->CallIntMethod(shell->object, shell->processLine, text);
        // describeException stands first so that the exception is cleared whatever the status; a
        // throw that left 0 is reported as 1.
        if (describeException(env) && status == 0) status = 1;
    }
    env->PopLocalFrame(nullptr);
    return status;
}

int TCF_getOutput(TCF_Shell *shell, int stream, char *buffer, int size) {
    if (buffer == nullptr || size < 2) return 0;
    // Set before the handle is checked, so a refused shell still leaves an empty string.
    buffer[0] = '\0';
    if (!isLiveShell(shell)) return 0;
    JNIEnv *env = attachedEnv(shell);
    if (env == nullptr || env->PushLocalFrame(kLocalRefs) != 0) return 0;
    auto result = static_cast<jstring>(env->CallObjectMethod(shell->object, shell->getOutput,
                                                            static_cast<jint>(stream),
                                                            static_cast<jint>(size - 1)));
    // Clears a throw from getOutput before utf8String goes back to JNI with the result.
    describeException(env);
    std::string text = utf8String(env, result);
    env->PopLocalFrame(nullptr);
    size_t length = text.size();
    size_t room = static_cast<size_t>(size - 1);
    if (length > room) {
        // The shell ignored the limit: keep what fits, whole characters only.
        while (room > 0 && (static_cast<unsigned char>(text[room]) & 0xC0) == 0x80) room--;
        length = room;
        GT_assert("tcf", __LINE__);
    }
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    // Gives the full length even when the text was cut: 5 in the case above, with 2 bytes in the
    // buffer.
    return text.size() > INT_MAX ? INT_MAX : static_cast<int>(text.size());
}

void TCF_stop(TCF_Shell *shell) {
    if (!isLiveShell(shell)) return;
    JNIEnv *env = nullptr;
    // With a null env, release skips the Java calls but still unregisters and frees the record.
    if (shell->host->vm->AttachCurrentThread(reinterpret_cast<void **>(&env), nullptr) != JNI_OK)
        env = nullptr;
    release(shell, env);
}

}  // extern "C"

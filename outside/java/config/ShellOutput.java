// Java class library, script shell: the pending output of a shell's streams.
// Stream 1 holds what scripts print, stream 2 the shell's error reports. Used
// only by config.Shell; touches nothing outside its buffers.
package config;

final class ShellOutput {
    static final int SCRIPT = 1;
    static final int ERRORS = 2;

    // Text already handed out stays in front of the buffer until it is more
    // than half of it; then it is dropped in one move, so that draining a
    // large output in small pieces costs linear time.
    private static final class Stream {
        final StringBuilder text = new StringBuilder();
        int start;  // first character not yet handed out
    }

    private final Stream script = new Stream();
    private final Stream errors = new Stream();

    private Stream stream(int number) {
        if (number == SCRIPT) return script;
        if (number == ERRORS) return errors;
        return null;
    }

    void append(int number, String text) {
        Stream s = stream(number);
        if (s != null) s.text.append(text);
    }

    // One error report: a single line, whatever line breaks its text had.
    void report(String text) {
        errors.text.append(text.replace("\r\n", " ").replace('\n', ' ').replace('\r', ' '));
        errors.text.append('\n');
    }

    // Hands out and removes the pending text of a stream, as much as fits in
    // maxBytes bytes of UTF-8 (for ASCII text: maxBytes characters). A
    // character, or a surrogate pair, is never split. Unknown streams and
    // maxBytes below 1 give the empty text.
    String take(int number, int maxBytes) {
        Stream s = stream(number);
        if (s == null || maxBytes < 1) return "";
        int end = s.start;
        int bytes = 0;
        int length = s.text.length();
        while (end < length) {
            char c = s.text.charAt(end);
            int units = 1;
            int size;
            if (c < 0x80) {
                size = 1;
            } else if (c < 0x800) {
                size = 2;
            } else if (Character.isHighSurrogate(c) && end + 1 < length
                       && Character.isLowSurrogate(s.text.charAt(end + 1))) {
                units = 2;
                size = 4;
            } else {
                size = 3;  // other characters, and a lone surrogate (sent as U+FFFD)
            }
            if (bytes + size > maxBytes) break;
            bytes += size;
            end += units;
        }
        String piece = s.text.substring(s.start, end);
        s.start = end;
        if (s.start == length) {
            s.text.setLength(0);
            s.start = 0;
        } else if (s.start > length / 2) {
            s.text.delete(0, s.start);
            s.start = 0;
        }
        return piece;
    }
}

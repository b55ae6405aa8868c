package cn.velquarn.app.imageStudio.tool;

import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Locale;

/**
 * Where {@code print --to} sends a job: a printer on the network ({@code tcp://HOST[:PORT]},
 * port 9100 when left out), a file or device path ({@code /dev/usb/lp0}), or {@code -} for
 * standard output.
 */
final class PrintDestination {
    /** The raw-printing port of network receipt printers. */
    static final int DEFAULT_PORT = 9100;

    private static final String TCP = "tcp://";

    enum Kind { STANDARD_OUTPUT, PATH, TCP }

    final Kind kind;
    /** As the user wrote it: the name in every message about this destination. */
    final String text;
    final Path path;
    final String host;
    final int port;

    private PrintDestination(Kind kind, String text, Path path, String host, int port) {
        this.kind = kind;
        this.text = text;
        this.path = path;
        this.host = host;
        this.port = port;
    }

    static PrintDestination parse(String text) throws UsageException {
        if (text.equals("-")) {
            return new PrintDestination(Kind.STANDARD_OUTPUT, text, null, null, 0);
        }
        if (text.toLowerCase(Locale.ROOT).startsWith(TCP)) {
            return tcp(text, text.substring(TCP.length()));
        }
        int scheme = text.indexOf("://");
        if (scheme > 0 && text.substring(0, scheme).matches("[A-Za-z][A-Za-z0-9+.-]*")) {
            throw new UsageException("print: --to " + text + ": only tcp://HOST[:PORT], a file or device path, or -"
                    + " can be printed to");
        }
        if (text.isEmpty()) {
            throw new UsageException("print: --to needs a destination: tcp://HOST[:PORT], a file or device path, or -");
        }
        return new PrintDestination(Kind.PATH, text, Paths.get(text), null, 0);
    }

    /** HOST:PORT as printers are named in messages; an IPv6 address in brackets. */
    String hostAndPort() {
        return (host.indexOf(':') >= 0 ? "[" + host + "]" : host) + ":" + port;
    }

    private static PrintDestination tcp(String text, String authority) throws UsageException {
        String bad = "print: --to " + text + ": ";
        if (authority.endsWith("/")) {
            authority = authority.substring(0, authority.length() - 1);
        }
        String host;
        String portText = null;
        if (authority.startsWith("[")) {
            int close = authority.indexOf(']');
            if (close < 0) {
                throw new UsageException(bad + "an IPv6 address needs its closing ]");
            }
            host = authority.substring(1, close);
            String after = authority.substring(close + 1);
            if (after.startsWith(":")) {
                portText = after.substring(1);
            } else if (!after.isEmpty()) {
                throw new UsageException(bad + "expected tcp://[ADDRESS]:PORT");
            }
        } else {
            int colon = authority.lastIndexOf(':');
            if (colon >= 0 && authority.indexOf(':') != colon) {
                throw new UsageException(bad + "write an IPv6 address in brackets: tcp://[ADDRESS]:PORT");
            }
            host = colon < 0 ? authority : authority.substring(0, colon);
            portText = colon < 0 ? null : authority.substring(colon + 1);
        }
        if (host.isEmpty() || host.contains("/")) {
            throw new UsageException(bad + "expected tcp://HOST[:PORT]");
        }
        return new PrintDestination(Kind.TCP, text, null, host, portText == null ? DEFAULT_PORT : port(bad, portText));
    }

    private static int port(String bad, String text) throws UsageException {
        if (!text.matches("[0-9]{1,5}")) {
            throw new UsageException(bad + "the port must be a number from 1 to 65535, got '" + text + "'");
        }
        int port = Integer.parseInt(text);
        if (port < 1 || port > 65535) {
            throw new UsageException(bad + "the port must be a number from 1 to 65535, got " + port);
        }
        return port;
    }
}

package cn.velquarn.app.imageStudio.tool;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * The words after the method name: flags ({@code --fit}), options with a value
 * ({@code --line-width 384} or {@code --line-width=384}) and positional arguments; a
 * lone {@code --} ends the options.
 */
final class CommandLine {
    final List<String> positional = new ArrayList<>();
    private final Set<String> flags = new HashSet<>();
    private final Map<String, String> values = new HashMap<>();

    static CommandLine parse(String method, List<String> words, Set<String> flagNames, Set<String> valueNames)
            throws UsageException {
        CommandLine cl = new CommandLine();
        boolean optionsEnded = false;
        for (int i = 0; i < words.size(); i++) {
            String w = words.get(i);
            if (optionsEnded || !w.startsWith("--")) {
                cl.positional.add(w);
                continue;
            }
            if (w.equals("--")) {
                optionsEnded = true;
                continue;
            }
            int eq = w.indexOf('=');
            String name = eq < 0 ? w : w.substring(0, eq);
            if (flagNames.contains(name)) {
                if (eq >= 0) {
                    throw new UsageException(method + ": " + name + " takes no value");
                }
                cl.flags.add(name);
            } else if (valueNames.contains(name)) {
                String value;
                if (eq >= 0) {
                    value = w.substring(eq + 1);
                } else if (i + 1 < words.size()) {
                    value = words.get(++i);
                } else {
                    throw new UsageException(method + ": " + name + " needs a value");
                }
                if (cl.values.put(name, value) != null) {
                    throw new UsageException(method + ": " + name + " given twice");
                }
            } else {
                throw new UsageException(method + ": unknown option " + name
                        + (flagNames.isEmpty() && valueNames.isEmpty() ? " (it takes none)" : ""));
            }
        }
        return cl;
    }

    boolean flag(String name) {
        return flags.contains(name);
    }

    String value(String name) {
        return values.get(name);
    }

    /** The option's whole-number value, {@code fallback} when absent. */
    int intValue(String method, String name, int fallback, int min, int max) throws UsageException {
        String v = values.get(name);
        if (v == null) {
            return fallback;
        }
        long n;
        try {
            n = Long.parseLong(v.trim());
        } catch (NumberFormatException e) {
            throw new UsageException(method + ": " + name + " needs a whole number, got '" + v + "'");
        }
        if (n < min || n > max) {
            throw new UsageException(method + ": " + name + " must be " + describeRange(min, max) + ", got " + v);
        }
        return (int) n;
    }

    private static String describeRange(int min, int max) {
        if (max == Integer.MAX_VALUE) {
            return min + " or more";
        }
        return "from " + min + " to " + max;
    }
}

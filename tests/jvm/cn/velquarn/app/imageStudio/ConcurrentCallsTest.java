package cn.velquarn.app.imageStudio;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Random;
import java.util.concurrent.ConcurrentLinkedQueue;
import java.util.concurrent.CyclicBarrier;
import org.junit.jupiter.api.Test;

/**
 * Many Java threads calling all twelve native methods at once, each call on arrays of its
 * own, give exactly what the same calls give made one after another.
 */
class ConcurrentCallsTest {
    private static final int THREADS = 12;
    private static final int SEEDS = 6;
    private static final int ROUNDS = 3;

    @Test
    void callsFromManyThreadsAtOnceMatchTheSameCallsOneAfterAnother() throws Exception {
        List<EveryMethod.Call> calls = EveryMethod.all(48);
        EveryMethod.Outcome[][] expected = new EveryMethod.Outcome[calls.size()][SEEDS];
        for (int c = 0; c < calls.size(); c++)
            for (int s = 0; s < SEEDS; s++) expected[c][s] = calls.get(c).run(s);

        CyclicBarrier start = new CyclicBarrier(THREADS);
        ConcurrentLinkedQueue<String> mismatches = new ConcurrentLinkedQueue<>();
        ConcurrentLinkedQueue<Throwable> errors = new ConcurrentLinkedQueue<>();
        int[] done = new int[THREADS];
        List<Thread> threads = new ArrayList<>();
        for (int t = 0; t < THREADS; t++) {
            final int thread = t;
            Thread th = new Thread(() -> {
                // Each thread makes every call in its own shuffled order, so that
                // different methods and the same method both run side by side.
                List<Integer> order = new ArrayList<>();
                for (int i = 0; i < calls.size() * SEEDS; i++) order.add(i);
                Random rnd = new Random(thread);
                try {
                    start.await();
                    for (int round = 0; round < ROUNDS; round++) {
                        Collections.shuffle(order, rnd);
                        for (int i : order) {
                            int c = i / SEEDS, s = i % SEEDS;
                            EveryMethod.Outcome got = calls.get(c).run(s);
                            if (!got.sameAs(expected[c][s]))
                                mismatches.add(calls.get(c).name() + " seed " + s + " in thread " + thread);
                            done[thread]++;
                        }
                    }
                } catch (Throwable e) {
                    errors.add(e);
                }
            }, "caller-" + t);
            threads.add(th);
            th.start();
        }
        for (Thread th : threads) th.join();

        assertTrue(errors.isEmpty(), () -> "a thread failed: " + errors.peek());
        assertTrue(mismatches.isEmpty(), () -> mismatches.size() + " calls differ, first: " + mismatches.peek());
        for (int t = 0; t < THREADS; t++) assertEquals(calls.size() * SEEDS * ROUNDS, done[t]);
    }
}

#pragma once

class ClusterState;

// Fills a fresh cluster with namespaces, pods and log kinds that exercise every screen:
// hidden system namespaces, names that sort differently by text and by number, every pod phase,
// partial readiness, restarts, pods without a node, ages from seconds to weeks, and logs in the
// formats real workloads print. Ages are relative to the cluster's start time.
void seedCluster(ClusterState &state);

// Adds `count` generated pods to "default" (bench-00000, bench-00001, …) for load tests.
void addGeneratedPods(ClusterState &state, int count);

// With a rate (lines a second, 1 to 100,000), adds "monitoring/log-flood-0", whose log grows at
// that rate from a few seconds before the server started: a line every 1000 / rate ms up to
// 100 lines a second, above that rate / 100 lines (rounded down) every 10 ms. For following a
// fast log; nothing is added without it.
void addFloodPod(ClusterState &state, int linesPerSecond);

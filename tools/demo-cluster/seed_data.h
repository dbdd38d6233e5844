#pragma once

class ClusterState;

// Fills a fresh cluster with namespaces, pods and log kinds that exercise every screen:
// hidden system namespaces, names that sort differently by text and by number, every pod phase,
// partial readiness, restarts, pods without a node, ages from seconds to weeks, and logs in the
// formats real workloads print. Ages are relative to the cluster's start time.
void seedCluster(ClusterState &state);

// Adds `count` generated pods to "default" (bench-00000, bench-00001, …) for load tests.
void addGeneratedPods(ClusterState &state, int count);

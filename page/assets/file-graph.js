// Each file the page takes goes into the graph shown when it took it,
// whatever the selector shows by the time the file's turn comes: a drop
// whose folder is still being walked, files waiting behind a cancelled
// batch and the rest of a running batch all keep their graph.
//
// A file's graph is the id of that graph; KEPT_GRAPH for a file of the offer
// from last time, which goes where the core kept it for (the page does not
// know that graph); null for one taken while no graph was shown (before a
// sign-in), which takes the graph the workspace shows once it opens.
export const KEPT_GRAPH = Symbol('kept graph');

// What upload_file is told; nothing where the core decides.
export function graphArgument(graph) {
  return typeof graph === 'string' ? { graphId: graph } : {};
}

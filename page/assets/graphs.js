// The graph selector: which of the user's graphs uploads go to.
import { invoke } from './bridge.js';
import { errorMessage } from './errors.js';
import { uiState } from './state.js';
import { setFailureStatus, setStatus } from './views.js';

const selector = () => document.getElementById('graph-selector');

// The graphs' own names, without the selector's mark of the default one.
const labels = new Map();

// '' for a graph the page does not know by name.
export function graphLabel(graphId) {
  return labels.get(graphId) ?? '';
}

// The account's graphs as the selector lists them: { id, label }.
export function knownGraphs() {
  return [...labels].map(([id, label]) => ({ id, label }));
}

// A sign-out: the choice was the signed-out account's. Files that arrive
// before the next sign-in wait for that account's choice.
export function forgetChosenGraph() {
  uiState.activeGraphId = null;
}

export async function loadGraphs() {
  const graphs = await invoke('list_graphs');
  const active = await invoke('get_active_graph');
  uiState.activeGraphId = chooseActiveId(graphs, active);
  fillSelector(graphs);
}

// What the status line says in a workspace with no batch to tell about.
export function showGraphsStatus() {
  setStatus(labels.size > 0 ? 'Ready' : 'No graphs found');
}

// The page does not tell the core about this fallback: the core makes the
// same choice itself when it next needs a graph.
function chooseActiveId(graphs, active) {
  if (active?.id) return active.id;
  const fallback = graphs.find((graph) => graph.is_default) ?? graphs[0];
  return fallback ? fallback.id : null;
}

function fillSelector(graphs) {
  const select = selector();
  labels.clear();
  for (const graph of graphs) labels.set(graph.id, graph.label);
  select.replaceChildren(...graphs.map((graph) => {
    const label = graph.is_default ? `${graph.label} \u2605` : graph.label;
    const isActive = graph.id === uiState.activeGraphId;
    return new Option(label, graph.id, isActive, isActive);
  }));
  select.disabled = graphs.length <= 1;
}

export function registerGraphSelector() {
  selector().addEventListener('change', () => chooseGraph(selector()));
}

async function chooseGraph(select) {
  uiState.activeGraphId = select.value;
  try {
    await invoke('set_active_graph', { graphId: select.value });
  } catch (error) {
    // The core keeps its previous graph, so the selector would be showing a
    // destination the uploads do not go to: show the core's choice again.
    await loadGraphs().catch(() => {});
    setFailureStatus(errorMessage(error) || 'Could not change the graph');
    return;
  }
  const chosen = select.selectedOptions[0];
  setStatus(`Using ${chosen ? chosen.textContent : 'selected graph'}`);
}

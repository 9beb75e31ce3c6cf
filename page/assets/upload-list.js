// The rows of the current (or last) batch, one per distinct path. A batch may
// list thousands of files, so `uploadRows` maps each path to its row's record
// and only the rows near the view are in the document.
import { baseName } from './paths.js';
import { uiState } from './state.js';
import { VirtualList } from './virtual-list.js';

let rows = null;
const rowList = () => {
  rows ??= new VirtualList(document.getElementById('upload-list'), { createRow, fillRow });
  return rows;
};

export function setUploadRow(path, status, stateText) {
  const text = stateText || status;
  let row = uiState.uploadRows.get(path);
  if (row) {
    row.status = status;
    row.text = text;
    rowList().update(row.index);
  } else {
    row = { path, status, text, index: -1 };
    row.index = rowList().append(row);
    uiState.uploadRows.set(path, row);
    showRowCount();
  }
  rowList().reveal(row.index);
}

export function clearUploadRows() {
  uiState.uploadRows.clear();
  rowList().clear();
  showRowCount();
}

// The expansion lists a batch's rows in one go; the counter is written once
// after them rather than once for each.
let rowCountQueued = false;
function showRowCount() {
  if (rowCountQueued) return;
  rowCountQueued = true;
  queueMicrotask(() => {
    rowCountQueued = false;
    document.getElementById('upload-count').textContent = String(uiState.uploadRows.size);
  });
}

function createRow() {
  const row = document.createElement('li');
  row.className = 'upload-row';
  const name = document.createElement('span');
  name.className = 'upload-name';
  const state = document.createElement('span');
  state.className = 'upload-state';
  row.append(name, state);
  return row;
}

function fillRow(element, { path, status, text }) {
  const [nameElement, stateElement] = element.children;
  const name = baseName(path);
  if (nameElement.textContent !== name) nameElement.textContent = name;
  element.dataset.status = status;
  stateElement.textContent = text;
  // A long failure message is cut to fit the row; the tooltip has it whole.
  stateElement.title = text;
}

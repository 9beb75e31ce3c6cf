// The rows of the current (or last) batch, one per distinct path. A batch may
// list thousands of files, so `uploadRows` maps each path to its row's record
// and only the rows near the view are in the document.
import { baseName } from './paths.js';
import { uiState } from './state.js';
import { VirtualList } from './virtual-list.js';

const counter = () => document.getElementById('upload-count');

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
    row = { name: baseName(path), status, text, index: -1 };
    row.index = rowList().append(row);
    uiState.uploadRows.set(path, row);
    counter().textContent = String(uiState.uploadRows.size);
  }
  rowList().reveal(row.index);
}

export function clearUploadRows() {
  uiState.uploadRows.clear();
  rowList().clear();
  counter().textContent = '0';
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

function fillRow(element, { name, status, text }) {
  const [nameElement, stateElement] = element.children;
  if (nameElement.textContent !== name) nameElement.textContent = name;
  element.dataset.status = status;
  stateElement.textContent = text;
}

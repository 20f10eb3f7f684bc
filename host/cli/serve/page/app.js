// The first page: the databases of the folder, and the first rows of the
// one chosen. Every request goes with the cookie the first visit set.
"use strict";

function cell(row, text) {
  const td = document.createElement("td");
  td.textContent = text === null ? "" : String(text);
  row.appendChild(td);
}

async function getJson(path) {
  const answer = await fetch(path, { credentials: "same-origin" });
  const body = await answer.json();
  if (!answer.ok) throw new Error(body.error || answer.statusText);
  return body;
}

async function showDatabase(name) {
  const enc = encodeURIComponent(name);
  const info = await getJson("/api/databases/" + enc);
  const page = await getJson("/api/databases/" + enc + "/rows?offset=0&limit=100");
  document.getElementById("database").hidden = false;
  document.getElementById("title").textContent = name + " (" + page.total + " records)";
  document.getElementById("message").textContent = info.error || info.shortfall || "";
  const head = document.querySelector("#rows thead");
  head.replaceChildren();
  const tr = document.createElement("tr");
  page.columns.forEach((c) => {
    const th = document.createElement("th");
    th.textContent = c;
    tr.appendChild(th);
  });
  head.appendChild(tr);
  const body = document.querySelector("#rows tbody");
  body.replaceChildren();
  page.rows.forEach((values) => {
    const row = document.createElement("tr");
    values.forEach((v) => cell(row, v));
    body.appendChild(row);
  });
}

async function showList() {
  const list = await getJson("/api/databases");
  const body = document.querySelector("#list tbody");
  body.replaceChildren();
  list.forEach((db) => {
    const row = document.createElement("tr");
    row.className = "pick";
    [db.name, db.definition, db.records, db.columns, db.verdict].forEach((v) => cell(row, v));
    row.addEventListener("click", () => showDatabase(db.name).catch(showError));
    body.appendChild(row);
  });
}

function showError(err) {
  document.getElementById("message").textContent = String(err.message || err);
}

// The token leaves the address bar once the cookie holds it.
if (location.search.includes("token=")) history.replaceState(null, "", "/");
showList().catch(showError);

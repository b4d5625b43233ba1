-- The demo's source database: a small shop's goods.
create table goods (
    id integer primary key,
    name varchar(40) not null,
    price numeric(10,2),
    arrived date
);
insert into goods values (1, 'Гайка М6', 1.50, '2026-11-02');
insert into goods values (2, 'Болт М6х30', 4.20, '2026-11-02');
insert into goods values (3, 'Шайба 6', 0.35, '2026-11-20');
insert into goods values (4, 'Винт М4х12', 2.10, NULL);

-- New prices from the supplier: the second job puts them into the warehouse.
create table price_changes (
    id integer primary key,
    price numeric(10,2) not null
);
insert into price_changes values (2, 4.50);
insert into price_changes values (3, 0.35);
insert into price_changes values (4, 1.95);

-- The orders demo: a small shop's orders with their lines (the source,
-- orders_src.db, which this script is run on) and the empty tables the
-- pipeline demo/orders.ppl fills (the destination, orders_dest.db, made in
-- the current folder).
create table orders (
    order_no varchar(10) not null,
    customer varchar(40)
);
create unique index orders_no on orders (order_no);
insert into orders values ('A-1', 'Ромашка');
insert into orders values ('B-1', 'Василёк');

create table order_lines (
    line_id integer not null,
    order_no varchar(10) not null,
    item varchar(40),
    qty integer,
    price numeric(10,2)
);
create unique index order_lines_id on order_lines (line_id);
insert into order_lines values (101, 'A-1', 'Болт М6', 10, 4.20);
insert into order_lines values (102, 'A-1', 'Гайка М6', 20, 1.50);
insert into order_lines values (103, 'A-1', 'Шайба 6', 30, 0.35);
insert into order_lines values (201, 'B-1', 'Винт М4', 5, 2.10);
insert into order_lines values (202, 'B-1', 'Дюбель 8', 6, 0.80);

-- The destination: every order gets a number of its own (id), by which its
-- lines refer to it.
attach database 'orders_dest.db' as dest;
create table dest.shop_orders (
    id integer not null,
    order_no varchar(10) not null,
    customer varchar(40)
);
create unique index dest.shop_orders_no on shop_orders (order_no);
create table dest.shop_lines (
    line_id integer not null,
    order_id integer not null,
    item varchar(40),
    qty integer,
    price numeric(10,2)
);
create unique index dest.shop_lines_id on shop_lines (line_id);
create table dest.shop_log (
    event varchar(20),
    order_id integer,
    line_id integer
);
